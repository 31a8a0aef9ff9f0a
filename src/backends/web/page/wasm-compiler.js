// Compiles the program's WebAssembly on a thread of its own, so that the
// page's thread stays free while the page loads: the page is given the
// compiled module, which it makes into the program when the viewer starts
// the show. A host that does not send the WebAssembly as application/wasm
// still gets it compiled, from the whole of its bytes.
const asked = { credentials: 'same-origin' };
self.onmessage = async ({ data: address }) => {
  try {
    let module;
    try {
      module = await WebAssembly.compileStreaming(fetch(address, asked));
    } catch (error) {
      if (!(error instanceof TypeError)) throw error;
      const response = await fetch(address, asked);
      if (!response.ok) throw new Error(`morvane.wasm could not be loaded (${response.status})`);
      module = await WebAssembly.compile(await response.arrayBuffer());
    }
    self.postMessage({ module });
  } catch (error) {
    self.postMessage({ error: error.message });
  }
};
