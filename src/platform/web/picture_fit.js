// The picture's place in the stage: as large as it fits, never cropped, its edges on whole device
// pixels. The largest whole scale in device pixels is taken when it fills at least two thirds of
// the room and ends on common edges (below), so that every pixel of the picture covers the same
// square; otherwise (a phone's narrow screen, a small window) the picture fills the room at a
// scale in between, sampled nearest.
//
// Browsers round a box's edges to whole pixels before they paint it, some to device pixels and
// some (a screen's scale emulated) to CSS pixels: an edge between two is moved, and a canvas then
// shows a row blended with the page, or a row too many. The edges are therefore put where a CSS
// pixel and a device pixel meet, every `step` CSS pixels (1 at a ratio of 1, 2 or 3; 4 at 1.25; 8
// at 2.625).

const width = 640;
const height = 480;
const smallestWholeShare = 2 / 3;

// The fewest CSS pixels that make whole device pixels; 1 for a ratio that has none near.
function commonStep(ratio) {
  for (let step = 1; step <= 32; ++step) {
    if (Math.abs(step * ratio - Math.round(step * ratio)) < 1e-4) return step;
  }
  return 1;
}

const snapped = (css, step) => Math.round(css / step) * step;

export function fitPicture(canvas, stage) {
  const ratio = window.devicePixelRatio || 1;
  const step = commonStep(ratio);
  const room = stage.getBoundingClientRect();
  const fit = Math.min(room.width * ratio / width, room.height * ratio / height);
  const whole = Math.floor(fit);
  const onEdges = (css) => Math.abs(css / step - Math.round(css / step)) < 1e-4;
  let shown = { width: width * whole / ratio, height: height * whole / ratio };  // in CSS pixels
  if (whole < 1 || whole < fit * smallestWholeShare || !onEdges(shown.width) || !onEdges(shown.height)) {
    // Four by three, in units that end on a common edge.
    const unit = Math.max(step, Math.floor(Math.min(room.width / 4, room.height / 3) / step) * step);
    shown = { width: 4 * unit, height: 3 * unit };
  }
  // Centred as nearly as the edges allow, in the page's own place: the stage may itself stand
  // between two pixels.
  const left = snapped(room.left + (room.width - shown.width) / 2, step);
  const top = snapped(room.top + (room.height - shown.height) / 2, step);
  Object.assign(canvas.style, {
    left: `${left - room.left}px`,
    top: `${top - room.top}px`,
    width: `${shown.width}px`,
    height: `${shown.height}px`,
  });
}
