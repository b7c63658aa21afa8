// WebAssembly threads need a cross-origin isolated page. A server that sends no such headers
// (a plain static host) gets them from this service worker, which adds them to every response
// of the site; the page reloads once to come under it. The same file is the page's script
// that registers the worker and the worker itself.
"use strict";

if (typeof window === "undefined") {
  self.addEventListener("install", () => self.skipWaiting());
  self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));
  self.addEventListener("fetch", (event) => {
    const request = event.request;
    if (request.cache === "only-if-cached" && request.mode !== "same-origin") return;
    event.respondWith(
      fetch(request).then((response) => {
        if (response.status === 0) return response;
        const headers = new Headers(response.headers);
        headers.set("Cross-Origin-Opener-Policy", "same-origin");
        headers.set("Cross-Origin-Embedder-Policy", "require-corp");
        headers.set("Cross-Origin-Resource-Policy", "same-origin");
        return new Response(response.body, {
          status: response.status,
          statusText: response.statusText,
          headers,
        });
      }),
    );
  });
} else {
  // Resolved true when the page can run threads now; false when it never will here; a reload
  // under the worker is under way otherwise (and the promise stays pending). It never fails:
  // whatever the browser refuses, the page goes on to say what it can do.
  window.kxIsolation = new Promise((resolve) => {
    const reloadedKey = "kx-isolation-reloaded";
    // The mark of the one reload, in sessionStorage; null where the browser keeps no data for
    // the site (its cookie setting), which makes reading the property throw.
    let session = null;
    try {
      session = window.sessionStorage;
    } catch (error) {
      console.warn("no session storage:", error.message);
    }
    // The pad page runs no program: it needs no threads, and a reload would join twice.
    if (new URLSearchParams(window.location.search).has("pad")) {
      resolve(window.crossOriginIsolated);
      return;
    }
    try {
      if (window.crossOriginIsolated) {
        session?.removeItem(reloadedKey);
        resolve(true);
        return;
      }
      const container = navigator.serviceWorker;
      // Without the mark a reload could not tell itself from a first load (and such a browser
      // refuses the site a worker anyway).
      if (!window.isSecureContext || !container || !session || session.getItem(reloadedKey)) {
        session?.removeItem(reloadedKey);
        resolve(false);
        return;
      }
      container.register(document.currentScript.src).then(
        (registration) => {
          const reload = () => {
            session.setItem(reloadedKey, "1");
            window.location.reload();
          };
          if (registration.active && container.controller) {
            // Controlled already, yet not isolated: the worker cannot help here.
            resolve(false);
          } else if (registration.active) {
            reload();
          } else {
            const worker = registration.installing || registration.waiting;
            worker.addEventListener("statechange", () => {
              if (worker.state === "activated") reload();
            });
          }
        },
        () => resolve(false),
      );
    } catch (error) {
      console.warn("no isolation:", error.message);
      resolve(false);
    }
  });
}
