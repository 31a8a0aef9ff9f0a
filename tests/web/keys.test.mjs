// The page's keys as Windows reports them (src/backends/web/page/keys.js),
// for the keys the show reads and the keypad that Num Lock changes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { windowsKey } from '../../src/backends/web/page/keys.js';

// lParam: repeat count 1, the scan code in bits 16 to 23, bit 24 for the
// extended block, bit 30 for an auto-repeat.
const lParam = (scan, { extended = false, repeat = false } = {}) =>
  (1 | (scan << 16) | (extended ? 1 << 24 : 0) | (repeat ? 1 << 30 : 0)) | 0;

test('each key is its Windows virtual key with its scan code', () => {
  const cases = [
    // event.code, event.key, virtual key, lParam
    ['Escape', 'Escape', 0x1b, lParam(0x01)],
    ['ArrowLeft', 'ArrowLeft', 0x25, lParam(0x4b, { extended: true })],
    ['ArrowUp', 'ArrowUp', 0x26, lParam(0x48, { extended: true })],
    ['ArrowRight', 'ArrowRight', 0x27, lParam(0x4d, { extended: true })],
    ['ArrowDown', 'ArrowDown', 0x28, lParam(0x50, { extended: true })],
    ['Enter', 'Enter', 0x0d, lParam(0x1c)],
    ['NumpadEnter', 'Enter', 0x0d, lParam(0x1c, { extended: true })],
    // By the key's place: the letter a French keyboard puts there is another.
    ['KeyQ', 'a', 0x51, lParam(0x10)],
    ['Digit1', '&', 0x31, lParam(0x02)],
    ['F1', 'F1', 0x70, lParam(0x3b)],
    ['F12', 'F12', 0x7b, lParam(0x58)],
  ];
  for (const [code, key, virtualKey, expected] of cases)
    assert.deepEqual(windowsKey({ code, key, repeat: false }), { wParam: virtualKey, lParam: expected }, code);
});

test('the keypad steers with Num Lock off and types digits with it on', () => {
  const cases = [
    // event.code, event.key with Num Lock off, its virtual key, with Num Lock on
    ['Numpad4', 'ArrowLeft', 0x25, '4', 0x64],
    ['Numpad8', 'ArrowUp', 0x26, '8', 0x68],
    ['Numpad6', 'ArrowRight', 0x27, '6', 0x66],
    ['Numpad2', 'ArrowDown', 0x28, '2', 0x62],
    ['Numpad5', 'Clear', 0x0c, '5', 0x65],
    ['NumpadDecimal', 'Delete', 0x2e, ',', 0x6e],
  ];
  for (const [code, off, offKey, on, onKey] of cases) {
    const scan = windowsKey({ code, key: on, repeat: false }).lParam;
    assert.equal(windowsKey({ code, key: off, repeat: false }).wParam, offKey, `${code} without Num Lock`);
    assert.equal(windowsKey({ code, key: on, repeat: false }).wParam, onKey, `${code} with Num Lock`);
    // The keypad's keys are not the extended block's, whatever Num Lock says.
    assert.equal(windowsKey({ code, key: off, repeat: false }).lParam, scan);
    assert.equal(scan & (1 << 24), 0);
  }
});

test('an auto-repeat sets bit 30, and keys Windows would not name give nothing', () => {
  assert.equal(windowsKey({ code: 'ArrowUp', key: 'ArrowUp', repeat: true }).lParam, lParam(0x48, { extended: true, repeat: true }));
  assert.equal(windowsKey({ code: 'ArrowUp', key: 'ArrowUp', repeat: true }).lParam < 0, false);
  for (const code of ['MediaPlayPause', 'AudioVolumeUp', 'Unidentified', ''])
    assert.equal(windowsKey({ code, key: 'Unidentified', repeat: false }), null, code);
});
