// A key pressed in the page as Windows reports it in WM_KEYDOWN: the
// virtual-key code, and the lParam with the repeat count 1, the key's scan
// code (bit 24 for the keys of the extended block) and bit 30 for an
// auto-repeat. Keys are found by their place on the keyboard (event.code),
// whatever the layout's letters; the keypad by what Num Lock makes of it,
// which only event.key tells: with Num Lock off its digits are the cursor
// block's keys (so its arrows steer as the arrows do), with it on they are
// VK_NUMPAD0 to VK_NUMPAD9.

export const VK_RETURN = 0x0d;
export const VK_ESCAPE = 0x1b;
export const VK_LEFT = 0x25;
export const VK_UP = 0x26;
export const VK_RIGHT = 0x27;
export const VK_DOWN = 0x28;

// Bit 8 of a scan code here, bit 24 of lParam.
const extended = 0x100;
const autoRepeat = 1 << 30;

// event.code: the virtual key and the scan code, with `extended` where the
// key is one of the extended block's.
const places = new Map([
  ['Escape', [VK_ESCAPE, 0x01]],
  ['Backspace', [0x08, 0x0e]],
  ['Tab', [0x09, 0x0f]],
  ['Enter', [VK_RETURN, 0x1c]],
  ['ShiftLeft', [0x10, 0x2a]],
  ['ShiftRight', [0x10, 0x36]],
  ['ControlLeft', [0x11, 0x1d]],
  ['ControlRight', [0x11, 0x1d | extended]],
  ['AltLeft', [0x12, 0x38]],
  ['AltRight', [0x12, 0x38 | extended]],
  ['Pause', [0x13, 0x45]],
  ['Space', [0x20, 0x39]],
  ['PageUp', [0x21, 0x49 | extended]],
  ['PageDown', [0x22, 0x51 | extended]],
  ['End', [0x23, 0x4f | extended]],
  ['Home', [0x24, 0x47 | extended]],
  ['ArrowLeft', [VK_LEFT, 0x4b | extended]],
  ['ArrowUp', [VK_UP, 0x48 | extended]],
  ['ArrowRight', [VK_RIGHT, 0x4d | extended]],
  ['ArrowDown', [VK_DOWN, 0x50 | extended]],
  ['Insert', [0x2d, 0x52 | extended]],
  ['Delete', [0x2e, 0x53 | extended]],
  ['NumpadMultiply', [0x6a, 0x37]],
  ['NumpadAdd', [0x6b, 0x4e]],
  ['NumpadSubtract', [0x6d, 0x4a]],
  ['NumpadDivide', [0x6f, 0x35 | extended]],
  ['NumpadEnter', [VK_RETURN, 0x1c | extended]],
]);
'1234567890'.split('').forEach((digit, i) => places.set(`Digit${digit}`, [digit.charCodeAt(0), 0x02 + i]));
const letterRows = [['QWERTYUIOP', 0x10], ['ASDFGHJKL', 0x1e], ['ZXCVBNM', 0x2c]];
for (const [row, first] of letterRows)
  row.split('').forEach((letter, i) => places.set(`Key${letter}`, [letter.charCodeAt(0), first + i]));
for (let n = 1; n <= 12; ++n) places.set(`F${n}`, [0x6f + n, n <= 10 ? 0x3a + n : 0x4c + n]);

// The keypad's keys that Num Lock changes: the scan code, the key with Num
// Lock on, and what the key is with it off, by the name event.key gives it.
const keypad = new Map([
  ['Numpad0', [0x52, 0x60, 'Insert', 0x2d]],
  ['Numpad1', [0x4f, 0x61, 'End', 0x23]],
  ['Numpad2', [0x50, 0x62, 'ArrowDown', VK_DOWN]],
  ['Numpad3', [0x51, 0x63, 'PageDown', 0x22]],
  ['Numpad4', [0x4b, 0x64, 'ArrowLeft', VK_LEFT]],
  ['Numpad5', [0x4c, 0x65, 'Clear', 0x0c]],
  ['Numpad6', [0x4d, 0x66, 'ArrowRight', VK_RIGHT]],
  ['Numpad7', [0x47, 0x67, 'Home', 0x24]],
  ['Numpad8', [0x48, 0x68, 'ArrowUp', VK_UP]],
  ['Numpad9', [0x49, 0x69, 'PageUp', 0x21]],
  ['NumpadDecimal', [0x53, 0x6e, 'Delete', 0x2e]],
]);

// The key of a keydown event as { wParam, lParam }, or null for a key that
// the program's Windows would not name.
export function windowsKey(event) {
  let key = null;
  const onKeypad = keypad.get(event.code);
  if (onKeypad) {
    const [scan, numLockOn, offName, numLockOff] = onKeypad;
    // With Num Lock on, event.key is the digit or the decimal separator.
    const numLock = event.key.length === 1;
    if (numLock || event.key === offName) key = [numLock ? numLockOn : numLockOff, scan];
  } else {
    key = places.get(event.code) ?? null;
  }
  if (!key) return null;
  const [virtualKey, scan] = key;
  return { wParam: virtualKey, lParam: (1 | ((scan & 0x1ff) << 16) | (event.repeat ? autoRepeat : 0)) | 0 };
}
