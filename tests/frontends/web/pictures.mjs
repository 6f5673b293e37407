// Pictures for the page's tests: the canvas's bytes, a PNG's bytes decoded
// by the browser, and the share of a picture that is lit.

// The canvas's RGB bytes, 640 x 400, rows top to bottom.
export async function canvasRgb(page) {
  return Buffer.from(await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const rgb = [];
    for (let i = 0; i < rgba.length; i += 4) rgb.push(rgba[i], rgba[i + 1], rgba[i + 2]);
    return rgb;
  }));
}

// A PNG's RGB bytes (a file's, or bytes in a Buffer), decoded by the
// browser; PNGs without colour chunks are taken as they are. With `box`
// ({ x, y, width, height }), that part only.
export async function pngRgb(page, png, box) {
  const base64 = (Buffer.isBuffer(png) ? png : (await import('node:fs')).readFileSync(png)).toString('base64');
  return Buffer.from(await page.evaluate(async (data, part) => {
    const picture = new Image();
    picture.src = `data:image/png;base64,${data}`;
    await picture.decode();
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    const context = canvas.getContext('2d');
    context.drawImage(picture, 0, 0);
    const { x, y, width, height } = part ?? { x: 0, y: 0, width: picture.width, height: picture.height };
    const rgba = context.getImageData(x, y, width, height).data;
    const rgb = [];
    for (let i = 0; i < rgba.length; i += 4) rgb.push(rgba[i], rgba[i + 1], rgba[i + 2]);
    return rgb;
  }, base64, box));
}

// Share of the canvas's pixels that are not black.
export function litShare(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const rgba = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let lit = 0;
    for (let i = 0; i < rgba.length; i += 4) if (rgba[i] || rgba[i + 1] || rgba[i + 2]) lit++;
    return lit / (rgba.length / 4);
  });
}

// Share of RGB bytes' pixels that are not black.
export function litShareOf(rgb) {
  let lit = 0;
  for (let i = 0; i < rgb.length; i += 3) if (rgb[i] || rgb[i + 1] || rgb[i + 2]) lit++;
  return lit / (rgb.length / 3);
}

// The index of the first byte where two pictures differ, -1 where none does.
export function firstDifference(actual, expected) {
  if (actual.length !== expected.length) return Math.min(actual.length, expected.length);
  return actual.findIndex((byte, i) => byte !== expected[i]);
}
