// kormivex.cfg in the browser's IndexedDB, where the programs' file system (emscripten's IDBFS,
// mounted at kxSettingsStore.folder) keeps it: one record a file, keyed by its path, holding
// its bytes, its mode and its time. The page reads and replaces the file here while no program
// runs; a first visit gets the shipped default. Where the browser keeps no data for the site
// (its cookie setting blocks it) or IndexedDB fails, the file lives in this page's memory
// instead, from the shipped default, and `kept` turns false.
"use strict";

window.kxSettingsStore = (() => {
  const folder = "/dos";
  const path = folder + "/kormivex.cfg";
  // IDBFS's database: named after the mount point, at its version, with its store and index.
  const version = 21;
  const storeName = "FILE_DATA";
  const regularFile = 0o100644;

  function open() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open(folder, version);
      request.onupgradeneeded = () => {
        const db = request.result;
        const store = db.objectStoreNames.contains(storeName)
          ? request.transaction.objectStore(storeName)
          : db.createObjectStore(storeName);
        if (!store.indexNames.contains("timestamp"))
          store.createIndex("timestamp", "timestamp", { unique: false });
      };
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
  }

  function transact(mode, act) {
    return open().then(
      (db) =>
        new Promise((resolve, reject) => {
          const transaction = db.transaction([storeName], mode);
          const request = act(transaction.objectStore(storeName));
          transaction.oncomplete = () => {
            db.close();
            resolve(request.result);
          };
          transaction.onerror = transaction.onabort = () => {
            db.close();
            reject(transaction.error || request.error);
          };
        }),
    );
  }

  let kept = true;
  let memory = null;  // the file, once it is not kept

  // What `act` (a storage request) gives; undefined, and the file in memory from then on, when
  // the browser refuses.
  async function orInMemory(act) {
    try {
      return await act();
    } catch (error) {
      console.warn("the browser keeps no settings for this site:", error);
      kept = false;
    }
  }

  // Replaces the file with `bytes` (a Uint8Array). A refusal (the quota full) leaves the file
  // as it was.
  function write(bytes) {
    if (!kept) {
      memory = bytes;
      return Promise.resolve();
    }
    const record = { timestamp: new Date(), mode: regularFile, contents: bytes };
    return transact("readwrite", (store) => store.put(record, path));
  }

  // Puts the shipped default in place of the file (stored, or in memory where nothing is kept),
  // and gives its bytes.
  async function restore() {
    const response = await fetch("kormivex.cfg");
    if (!response.ok) throw new Error("the default settings file is missing from the site");
    const bytes = new Uint8Array(await response.arrayBuffer());
    await orInMemory(() => write(bytes));
    if (!kept) memory = bytes;
    return bytes;
  }

  // The file's bytes; the shipped default, stored first, when there is none yet.
  async function read() {
    if (kept) {
      const record = await orInMemory(() => transact("readonly", (store) => store.get(path)));
      if (record) return new Uint8Array(record.contents);
    }
    if (memory) return memory;
    return restore();
  }

  return {
    folder,
    path,
    read,
    write,
    restore,
    // Whether the file is kept across visits; known once `read` has answered.
    get kept() {
      return kept;
    },
  };
})();
