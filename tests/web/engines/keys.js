'use strict';
// What the engines share: a pause, and a chord such as "Control+Alt+s" taken
// apart into the modifiers held and the key pressed.
function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Names that stand for a character ("Space") are the character itself.
const kCharacterNames = {Space: ' '};

function splitChord(chord) {
  const parts = chord.length > 1 ? chord.split('+') : [chord];
  // "+" alone, or a chord ending in "+", presses the plus key.
  if (parts.length > 1 && parts[parts.length - 1] === '') parts.splice(-2, 2, '+');
  const key = parts[parts.length - 1];
  return {modifiers: parts.slice(0, -1), key: kCharacterNames[key] || key};
}

module.exports = {sleep, splitChord};
