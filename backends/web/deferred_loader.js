// The computer's finish (the solver) comes in a module of its own,
// zanquilo.deferred.wasm, so the first frame waits for none of it: the page
// fetches and compiles it after that frame (zqPage.prefetch), and the game
// joins it the first time it calls into it. When that comes first, the
// page fetches it there and then, and waits.

// The module instantiated here rather than by emscripten, to keep its own
// exports: the finish calls into them, and emscripten's wrapped ones would
// take each call through the script.
Module['instantiateWasm'] = function(imports, receive) {
  var done = function(result) {
    zqPage.primary = result['instance'].exports;
    receive(result['instance']);
  };
  var fetched = function() { return fetch(wasmBinaryFile, {credentials: 'same-origin'}); };
  // A server that does not call the module application/wasm gets it
  // compiled from its bytes.
  WebAssembly.instantiateStreaming(fetched(), imports).then(done, function() {
    return fetched().then(function(response) {
      return response.arrayBuffer();
    }).then(function(bytes) {
      return WebAssembly.instantiate(bytes, imports);
    }).then(done);
  }).catch(function(reason) {
    err('Zanquilo cannot start: ' + reason);
  });
  return {};
};

Module['loadSplitModule'] = function(file, imports) {
  var module = zqPage.deferred;
  if (!module) {
    // A synchronous request, as the call into it cannot wait for a promise;
    // bytes through a text response, the one type such a request gives.
    var request = new XMLHttpRequest();
    request.open('GET', file, false);
    request.overrideMimeType('text/plain; charset=x-user-defined');
    request.send(null);
    var text = request.responseText, bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i) & 0xff;
    module = new WebAssembly.Module(bytes);
    zqPage.figures.deferredWaited = true;
  }
  zqPage.figures.deferredJoined = performance.now();
  imports['primary'] = zqPage.primary;
  return new WebAssembly.Instance(module, imports);
};
