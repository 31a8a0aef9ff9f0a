// Pictures for the page's tests: PNG files read into RGB pixels (the
// program's screenshots and Chromium's, 8-bit RGB or RGBA, not interlaced),
// and the judgement of a screenshot of the show against the program's own
// frames of the same moment, as tests/windows/screen_judge.cpp judges
// Wine's: a run in a browser is not the seeded frame pixel for pixel (its
// moment is the song's to within a screenshot's time, and scenes paced by
// their frames may be a frame or two apart), so what the program's frames
// around the moment show alike must be in the shot.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

// { width, height, rgb: Uint8Array of width × height × 3 }.
export function readPng(source) {
  const bytes = typeof source === 'string' ? readFileSync(source) : Buffer.from(source);
  if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error('not a PNG picture');
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let at = 8; at < bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = { 2: 3, 6: 4 }[colour];
      if (depth !== 8 || !channels || interlace) throw new Error('a PNG picture of a kind not read here');
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgb = new Uint8Array(width * height * 3);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? row[i - channels] : 0;
      const up = previous[i];
      const upLeft = i >= channels ? previous[i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      row[i] = (row[i] + predicted) & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let c = 0; c < 3; ++c) rgb[(y * width + x) * 3 + c] = row[x * channels + c];
    previous = row;
  }
  return { width, height, rgb };
}

// The picture of `width` × `height` inside `shot`, each of whose pixels
// covers `scale` × `scale` of the shot's, at `left`, `top`; with the number
// of those blocks whose pixels are not all one colour (a blurred picture).
export function unscale(shot, { left, top, width, height, scale }) {
  const rgb = new Uint8Array(width * height * 3);
  let blurred = 0;
  for (let y = 0; y < height; ++y)
    for (let x = 0; x < width; ++x) {
      const corner = ((top + y * scale) * shot.width + left + x * scale) * 3;
      let uneven = false;
      for (let dy = 0; dy < scale; ++dy)
        for (let dx = 0; dx < scale; ++dx) {
          const at = ((top + y * scale + dy) * shot.width + left + x * scale + dx) * 3;
          for (let c = 0; c < 3; ++c) uneven ||= shot.rgb[at + c] !== shot.rgb[corner + c];
        }
      if (uneven) ++blurred;
      rgb.set(shot.rgb.subarray(corner, corner + 3), (y * width + x) * 3);
    }
  return { picture: { width, height, rgb }, blurred };
}

// Widening 16-bit colours to 24 bits may round differently from ours.
const channelTolerance = 8;
// Of the pixels that the program's frames show alike, this share must be in
// the shot; and they must be enough to tell the scene.
const leastMatch = 0.98;
const leastFixedShare = 0.01;

function alike(a, b, pixel) {
  for (let c = 0; c < 3; ++c) if (Math.abs(a.rgb[pixel * 3 + c] - b.rgb[pixel * 3 + c]) > channelTolerance) return false;
  return true;
}

// Judges `shot` (the show's picture, unscaled) against the program's frames
// around the same moment: { fixed, matched, share, verdict }, the verdict
// null when the shot passes, else what is wrong.
export function judge(shot, frames) {
  const pixels = shot.width * shot.height;
  let fixed = 0, matched = 0;
  for (let p = 0; p < pixels; ++p) {
    if (!frames.every((frame) => alike(frame, frames[0], p))) continue;
    ++fixed;
    if (alike(shot, frames[0], p)) ++matched;
  }
  const share = fixed ? matched / fixed : 0;
  let verdict = null;
  if (fixed < pixels * leastFixedShare) verdict = `the program's frames share too few pixels (${fixed}) to judge by`;
  else if (share < leastMatch)
    verdict = `only ${(share * 100).toFixed(1)} % of the ${fixed} pixels that the program's frames show alike are in the shot`;
  return { fixed, matched, share, verdict };
}
