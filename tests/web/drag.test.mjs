// A drag over the show as the arrow keys (src/backends/web/page/drag.js).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Drag } from '../../src/backends/web/page/drag.js';

const names = { ArrowLeft: 'L', ArrowRight: 'R', ArrowUp: 'U', ArrowDown: 'D' };
// The keys of a drag from 0, 0 through `points`, with a step of 10: a
// letter a key, lower case for an auto-repeat.
function keysOf(points) {
  const drag = new Drag(0, 0);
  return points
    .flatMap(([x, y]) => drag.moveTo(x, y, 10))
    .map(({ code, repeat }) => (repeat ? names[code].toLowerCase() : names[code]))
    .join('');
}

test('each step of a drag is a key, and a steady drag repeats like a held key', () => {
  const cases = [
    // points, keys
    [[[35, 0]], 'Rrr'],
    // What is left of a step counts towards the next.
    [[[5, 0], [9, 0], [15, 0], [20, 0]], 'Rr'],
    [[[-20, 0]], 'Ll'],
    // Up the screen zooms in, as Up does.
    [[[0, -25]], 'Uu'],
    [[[0, 10]], 'D'],
    // Turning back is a fresh press.
    [[[10, 0], [0, 0], [-10, 0]], 'RLl'],
    [[[20, 20]], 'RrDd'],
    // A finger's wobble under a step is no key.
    [[[9, 0], [0, 9], [-9, 0], [0, -9]], ''],
  ];
  for (const [points, keys] of cases) assert.equal(keysOf(points), keys, JSON.stringify(points));
});

test('a picture without size gives no keys', () => {
  for (const step of [0, -1, NaN]) assert.deepEqual(new Drag(0, 0).moveTo(100, 100, step), []);
});
