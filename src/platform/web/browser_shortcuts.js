// The keys that stay the browser's, as the window manager's keys stay the desktop's: they never
// reach the run and the page leaves them to the browser.

const browserFunctionKeys = new Set(['F5', 'F11', 'F12']);
// Keys that only change the ones pressed with them.
const modifierCodes = new Set(['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
  'MetaLeft', 'MetaRight', 'OSLeft', 'OSRight', 'CapsLock', 'NumLock', 'ScrollLock']);

// F5, F11 and F12 (reload, full screen, the developer tools), Tab (which moves between the
// page's buttons) and every key pressed with Ctrl, Alt or Meta. AltGr, which some systems
// report as Ctrl and Alt together, types characters and is no shortcut.
export function isBrowserShortcut(event) {
  if (browserFunctionKeys.has(event.code) || event.code === 'Tab') return true;
  const withShortcutModifier = event.ctrlKey || event.altKey || event.metaKey;
  return withShortcutModifier && !event.getModifierState('AltGraph');
}

export function isModifierAlone(event) {
  return modifierCodes.has(event.code);
}

// The seven keys the animator takes, as they are typed.
export function isAnimatorKey(event) {
  return ['8', '2', '4', '6', '5', 'n', 'c'].includes(event.key);
}
