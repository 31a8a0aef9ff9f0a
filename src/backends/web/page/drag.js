// A drag over the show as the arrow keys: each stretch of `step` pixels
// across is a press of Left or Right, each one up or down a press of Up or
// Down, so that a steady drag repeats as a held key does (a press in the
// same direction as the one before is an auto-repeat). The drag's start
// moves on by whole steps, and what is left of a step counts towards the
// next.
const directions = [
  ['x', 'ArrowLeft', 'ArrowRight'],
  ['y', 'ArrowUp', 'ArrowDown'],
];

export class Drag {
  constructor(x, y) {
    this.at = { x, y };
    this.last = null;
  }

  // The keys for the pointer now at x, y: [{ code, repeat }], by the
  // place's name on the keyboard (event.code).
  moveTo(x, y, step) {
    const keys = [];
    if (!(step > 0)) return keys;
    const to = { x, y };
    for (const [axis, back, forward] of directions) {
      while (Math.abs(to[axis] - this.at[axis]) >= step) {
        const ahead = to[axis] > this.at[axis];
        const code = ahead ? forward : back;
        this.at[axis] += ahead ? step : -step;
        keys.push({ code, repeat: code === this.last });
        this.last = code;
      }
    }
    return keys;
  }
}
