// The picture as a PNG file of 16 colours, 4 bits a pixel with its palette, as --png writes it.

const width = 640;
const height = 480;

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xFFFFFFFF;
  for (const byte of bytes) c = crcTable[(c ^ byte) & 0xFF] ^ (c >>> 8);
  return (c ^ 0xFFFFFFFF) >>> 0;
}

function chunk(type, data) {
  const bytes = new Uint8Array(12 + data.length);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; ++i) bytes[4 + i] = type.charCodeAt(i);
  bytes.set(data, 8);
  view.setUint32(8 + data.length, crc32(bytes.subarray(4, 8 + data.length)));
  return bytes;
}

async function zlibCompressed(bytes) {
  const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
  return new Uint8Array(await new Response(stream).arrayBuffer());
}

// `colours`: 640 × 480 colour numbers, row after row; `palette`: 16 × red, green, blue.
export async function indexedPng(colours, palette) {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([4, 3, 0, 0, 0], 8);  // 4 bits a pixel, a palette, no interlacing
  // Each row: filter type 0, then two pixels a byte, the first in the high nibble.
  const stride = 1 + width / 2;
  const rows = new Uint8Array(stride * height);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; x += 2) {
      rows[y * stride + 1 + x / 2] = (colours[y * width + x] << 4) | colours[y * width + x + 1];
    }
  }
  const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header), chunk('PLTE', palette),
    chunk('IDAT', await zlibCompressed(rows)), chunk('IEND', new Uint8Array())];
  return new Blob(parts, { type: 'image/png' });
}
