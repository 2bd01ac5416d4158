// Keys as a real keyboard sends them, through the DevTools protocol: Chromium's alone.
// Input.dispatchKeyEvent is the one way to send the browser's own auto-repeats
// (KeyboardEvent.repeat), which page.keyboard never sends.
import {devtools} from './engines.mjs';

const KEYS = {
  Space:      {key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' '},
  Enter:      {key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r'},
  Escape:     {key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27},
  ArrowLeft:  {key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37},
  ArrowUp:    {key: 'ArrowUp', code: 'ArrowUp', windowsVirtualKeyCode: 38},
  ArrowRight: {key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39},
  ArrowDown:  {key: 'ArrowDown', code: 'ArrowDown', windowsVirtualKeyCode: 40},
  ShiftLeft:  {key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16, location: 1},
  Tab:        {key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9},
  KeyA:       {key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65, text: 'a'},
  KeyR:       {key: 'r', code: 'KeyR', windowsVirtualKeyCode: 82, text: 'r'},
  F5:         {key: 'F5', code: 'F5', windowsVirtualKeyCode: 116},
  F11:        {key: 'F11', code: 'F11', windowsVirtualKeyCode: 122},
};

// One key event: 'down' (autoRepeat for the browser's repeats) or 'up'; modifiers as
// the protocol's bit mask (2 Ctrl).
export async function sendKey(page, code, type, {autoRepeat = false, modifiers = 0} = {}) {
  const k = KEYS[code];
  const cdp = await devtools(page);
  const down = type === 'down';
  await cdp.send('Input.dispatchKeyEvent', {
    type: down ? (k.text && !modifiers ? 'keyDown' : 'rawKeyDown') : 'keyUp',
    key: k.key, code: k.code, windowsVirtualKeyCode: k.windowsVirtualKeyCode,
    nativeVirtualKeyCode: k.windowsVirtualKeyCode, location: k.location ?? 0,
    text: down && !modifiers ? k.text : undefined, autoRepeat, modifiers,
  });
}

// A key held for ms as a keyboard holds it: the press, after a delay the browser's
// repeats one after another, then the release. Returns the number of repeats sent.
export async function holdKey(page, code, ms, {firstRepeatMs = 250, repeatMs = 33} = {}) {
  const end = Date.now() + ms;
  await sendKey(page, code, 'down');
  let repeats = 0;
  await new Promise((r) => setTimeout(r, Math.min(firstRepeatMs, ms)));
  while (Date.now() < end) {
    await sendKey(page, code, 'down', {autoRepeat: true});
    repeats += 1;
    await new Promise((r) => setTimeout(r, repeatMs));
  }
  await sendKey(page, code, 'up');
  return repeats;
}
