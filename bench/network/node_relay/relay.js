// The relay benchmark's peer: the messages network_bench's clients speak (Open, Join, the
// stream, pings, FromPeer and ToPeer), routed as kxrelay routes them, on node's ws package,
// with no cap and no check. `node relay.js [PORT]` listens on 127.0.0.1 (PORT 0: any free one)
// and says where on standard error.
"use strict";
const { WebSocketServer } = require("ws");
const crypto = require("node:crypto");

const rooms = new Map();
const message = (type, body) => Buffer.concat([Buffer.from([type, body.length & 0xff, body.length >> 8]), body]);
const u32 = (n) => { const b = Buffer.alloc(4); b.writeUInt32LE(n); return b; };
const server = new WebSocketServer({ host: "127.0.0.1", port: Number(process.argv[2] || 0) });
server.on("listening", () => console.error(`listening on ws://127.0.0.1:${server.address().port}/`));
server.on("connection", (ws) => {
  let room = null, peer = 0;
  ws.on("message", (data) => {
    const type = data[0], body = data.subarray(3);
    if (!room && type === 0x20) {  // Open: a code of 16 letters and digits, a token
      const code = Buffer.from(Array.from(crypto.randomBytes(16), (b) => "abcdefghijklmnopqrstuvwxyz234567".charCodeAt(b % 32)));
      room = { host: ws, stream: [], peers: new Map(), last: 0 };
      rooms.set(code.toString(), room);
      ws.send(message(0x21, Buffer.concat([code, crypto.randomBytes(32)])));
    } else if (!room && type === 0x22) {  // Join: Joined, and PeerJoined to the host
      room = rooms.get(body.subarray(0, 16).toString());
      if (!room) return ws.close();
      peer = ++room.last;
      room.peers.set(peer, { ws, follower: body[16] === 1 });
      ws.send(message(0x23, u32(peer)));
      room.host.send(message(0x25, Buffer.concat([u32(peer), body.subarray(16)])));
      if (body[16] === 1) for (const m of room.stream) ws.send(m);
    } else if (room && room.host === ws && type >= 0x10 && type <= 0x16) {  // the stream
      room.stream.push(data);
      for (const p of room.peers.values()) if (p.follower) p.ws.send(data);
    } else if (room && room.host === ws && type === 0x03) {  // the host's Ping: a Pong
      ws.send(message(0x08, body.subarray(0, 4)));
    } else if (room && room.host === ws && type === 0x28) {  // ToPeer
      const to = room.peers.get(body.readUInt32LE(0));
      if (to) to.ws.send(body.subarray(4));
    } else if (room && peer) {  // a peer's message: FromPeer to the host
      room.host.send(message(0x27, Buffer.concat([u32(peer), data])));
    }
  });
  ws.on("close", () => {
    if (!room) return;
    if (room.host === ws) {
      for (const p of room.peers.values()) p.ws.close();
      for (const [code, r] of rooms) if (r === room) rooms.delete(code);
    } else if (room.peers.delete(peer)) {
      room.host.send(message(0x26, u32(peer)));
    }
  });
});
