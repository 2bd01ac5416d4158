// The game's frames and the pictures of them: what a frame shows, counted in its
// pixels, and the PNGs and PPMs that screenshots and the native tools make.
import {readFileSync, writeFileSync} from 'node:fs';
import {inflateSync} from 'node:zlib';

export const FRAME_W = 320;
export const FRAME_H = 240;

// START and CONTINUE on the title screen: the box of each word, bounds included, in
// the green (0, 255, 0) the menu is drawn in.
export const START_BOX = [135, 180, 185, 195];
export const CONTINUE_BOX = [120, 200, 200, 215];
export const isGreen = (r, g, b) => g >= 200 && r <= 60 && b <= 60;

// The pixels of the box [x0, y0, x1, y1] (bounds included) for which test(r, g, b) holds.
export function countPixels(rgba, [x0, y0, x1, y1], test) {
  let n = 0;
  for (let y = y0; y <= y1; y++) {
    for (let x = x0; x <= x1; x++) {
      const i = 4 * (y * FRAME_W + x);
      n += test(rgba[i], rgba[i + 1], rgba[i + 2]) ? 1 : 0;
    }
  }
  return n;
}

export const showsStart = (rgba) => countPixels(rgba, START_BOX, isGreen) > 20;
export const showsContinue = (rgba) => countPixels(rgba, CONTINUE_BOX, isGreen) > 20;
// The title clears to black; a game frame is the background, which is nearly never black.
export const blackPixels = (rgba) => countPixels(rgba, [0, 0, FRAME_W - 1, FRAME_H - 1],
                                                 (r, g, b) => r + g + b === 0);
export const showsGame = (rgba) => blackPixels(rgba) < FRAME_W * FRAME_H / 4 &&
                                   !showsStart(rgba);

// The head of a binary PPM of a frame's size.
const PPM_HEAD = Buffer.from(`P6\n${FRAME_W} ${FRAME_H}\n255\n`);

// The canvas as a binary PPM, for the native tools to compare.
export function writePpm(file, rgba) {
  const body = Buffer.alloc(FRAME_W * FRAME_H * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    body[j] = rgba[i];
    body[j + 1] = rgba[i + 1];
    body[j + 2] = rgba[i + 2];
  }
  writeFileSync(file, Buffer.concat([PPM_HEAD, body]));
}

// A binary PPM of 320 x 240, as the native tools write a frame: its RGBA bytes.
export function readPpm(file) {
  const data = readFileSync(file);
  if (!data.subarray(0, PPM_HEAD.length).equals(PPM_HEAD)) {
    throw new Error(`${file} is no 320 x 240 PPM`);
  }
  const rgba = new Uint8Array(FRAME_W * FRAME_H * 4);
  for (let i = 0, j = PPM_HEAD.length; i < rgba.length; i += 4, j += 3) {
    rgba.set(data.subarray(j, j + 3), i);
    rgba[i + 3] = 255;
  }
  return rgba;
}

// The pixels in which two frames of RGBA bytes differ.
export function pixelsDiffering(a, b) {
  let n = 0;
  for (let i = 0; i < a.length; i += 4) {
    n += a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] ? 1 : 0;
  }
  return n;
}

// A PNG as puppeteer's screenshots make them (8 bits a channel, RGB or RGBA, not
// interlaced): {width, height, rgba}.
export function decodePng(png) {
  let at = 8;
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  while (at < png.length) {
    const size = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + size);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      channels = {2: 3, 6: 4}[colour];
      if (depth !== 8 || !channels || interlace !== 0) {
        throw new Error(`a PNG of depth ${depth}, colour type ${colour}, interlace ${interlace}`);
      }
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + size;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? rows[y * stride + i - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + i] : 0;
      const c = i >= channels && y > 0 ? rows[(y - 1) * stride + i - channels] : 0;
      const p = a + b - c;
      const [pa, pb, pc] = [Math.abs(p - a), Math.abs(p - b), Math.abs(p - c)];
      const paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      rows[y * stride + i] = (line[i] + predicted) & 0xff;
    }
  }
  const rgba = Buffer.alloc(width * height * 4);
  for (let p = 0; p < width * height; p++) {
    rows.copy(rgba, p * 4, p * channels, p * channels + 3);
    rgba[p * 4 + 3] = channels === 4 ? rows[p * channels + 3] : 255;
  }
  return {width, height, rgba};
}
