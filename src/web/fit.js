// The frame's fit: each of its 320 x 240 pixels a square of k x k of the display's own
// pixels, k the largest whole number at which the frame fits the room left for it.
export const FRAME_W = 320;
export const FRAME_H = 240;

// The scale for a room given in CSS pixels at a device pixel ratio, at least 1. The
// room's device pixels are whole ones: a fraction of one shows nothing.
export function frameScale(roomWidth, roomHeight, ratio) {
  const deviceW = Math.floor(roomWidth * ratio + 1e-6);
  const deviceH = Math.floor(roomHeight * ratio + 1e-6);
  return Math.max(1, Math.floor(Math.min(deviceW / FRAME_W, deviceH / FRAME_H)));
}

// Shows the canvas at scale k, centred in the room: {x, y, width, height} in CSS pixels
// from the corner of the canvas's containing block (x and y 0 where not given). The
// canvas is laid out at 320 x 240 CSS pixels and scaled by a transform to 320k by 240k
// device pixels, its corner on a whole device pixel: a canvas sized in CSS pixels is
// drawn at the layout's rounded size, and one placed between device pixels is smoothed,
// either way some of its pixels a device pixel wider than the rest or smeared over their
// neighbours. The transform goes to the page's style sheet, since Emscripten's SDL
// rewrites the canvas's own style. Returns k.
export function fitFrame(canvas, {x: roomX = 0, y: roomY = 0, width, height}) {
  const ratio = window.devicePixelRatio || 1;
  const k = frameScale(width, height, ratio);
  const block = (canvas.offsetParent ?? document.documentElement).getBoundingClientRect();
  // The CSS offset from the block's corner at which the frame starts on a whole device
  // pixel, as near its centred place in the room as that allows.
  const offset = (corner, start, roomSize, frameSize) =>
    Math.round((corner + start + (roomSize - frameSize * k / ratio) / 2) * ratio) / ratio - corner;
  const x = offset(block.left, roomX, width, FRAME_W);
  const y = offset(block.top, roomY, height, FRAME_H);
  document.documentElement.style.setProperty('--frame-transform',
                                             `translate(${x}px, ${y}px) scale(${k / ratio})`);
  return k;
}

// Fits the frame now and again whenever the window's size or its device pixel ratio
// changes (a zoom, a move to another monitor); room() gives the room for the frame, as
// fitFrame takes it, and fitted(k) hears each scale. Returns the fit, for
// a change of the room that is the page's own.
export function keepFrameFitted(canvas, room, fitted = () => {}) {
  const fit = () => fitted(fitFrame(canvas, room()));
  // A query for the ratio as it is now, which changes once when the ratio does; it is
  // held, since the browser drops a query that no one holds, and its listener with it.
  let ratioQuery = null;
  const watchRatio = () => {
    ratioQuery = matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`);
    ratioQuery.addEventListener('change', () => {
      fit();
      watchRatio();
    }, {once: true});
  };
  addEventListener('resize', fit);
  watchRatio();
  fit();
  return fit;
}
