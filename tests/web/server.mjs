// Serves a folder (build-web) on 127.0.0.1, as tools/web.sh --serve and the
// browser tests do: with the two headers that make the page cross-origin
// isolated, or, to stand for a static host that sets none, without them;
// gzip-compressed where the browser takes it, as a web host sends it.
//
//   node tests/web/server.mjs FOLDER [--port N] [--no-headers]
import { createServer } from 'node:http';
import { promisify } from 'node:util';
import { gzip as gzipAsync } from 'node:zlib';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json',
  '.zip': 'application/zip',
  '.txt': 'text/plain; charset=utf-8',
};

// What a host compresses: text and the program, not the pictures.
const compressed = new Set(['.html', '.js', '.mjs', '.css', '.wasm', '.txt', '.webmanifest', '.ico']);
// Compressed once a version of a file, away from the server's own thread,
// which would keep other answers waiting while it packs the program.
const gzipped = new Map(); // file → { mtimeMs, body: promise }
const pack = promisify(gzipAsync);

function gzip(file, body, mtimeMs) {
  const kept = gzipped.get(file);
  if (kept?.mtimeMs === mtimeMs) return kept.body;
  const packed = pack(body);
  gzipped.set(file, { mtimeMs, body: packed });
  return packed;
}

export const isolatingHeaders = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// Starts serving `folder`; resolves to the server and its address.
export function serve(folder, { port = 0, headers = true } = {}) {
  const root = resolve(folder);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    let file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      let body = await readFile(file);
      const type = extname(file);
      const packed = compressed.has(type) && /\bgzip\b/.test(request.headers['accept-encoding'] ?? '');
      if (packed) body = await gzip(file, body, (await stat(file)).mtimeMs);
      response.writeHead(200, {
        'Content-Type': types[type] ?? 'application/octet-stream',
        'Cache-Control': 'no-store',
        ...(packed ? { 'Content-Encoding': 'gzip' } : {}),
        Vary: 'Accept-Encoding',
        ...(headers ? isolatingHeaders : {}),
      });
      response.end(body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
    }
  });
  return new Promise((done, failed) => {
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done({ server, address: `http://127.0.0.1:${server.address().port}/` }));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const folder = args.find((arg, i) => !arg.startsWith('--') && args[i - 1] !== '--port');
  const portAt = args.indexOf('--port');
  if (!folder) {
    console.error('usage: node tests/web/server.mjs FOLDER [--port N] [--no-headers]');
    process.exit(2);
  }
  const { address } = await serve(folder, {
    port: portAt >= 0 ? Number(args[portAt + 1]) : 8080,
    headers: !args.includes('--no-headers'),
  });
  console.log(`serving ${folder} at ${address} (Ctrl-C ends it)`);
}
