// How a channel maps onto a server room, exactly as the engines compute it (docs/channels.md,
// "Channels and rooms"): keyed hashes with the application id as key. The application id stays in
// this page: only the room's id and pin go to the server.
"use strict";

const QuelvoRoom = (() => {
  const encoder = new TextEncoder();

  const hex = (buffer) => Array.from(new Uint8Array(buffer), (b) => b.toString(16).padStart(2, "0")).join("");

  async function derive(appId, purpose, channel) {
    const key = await crypto.subtle.importKey("raw", encoder.encode(appId), { name: "HMAC", hash: "SHA-256" },
                                              false, ["sign"]);
    return hex(await crypto.subtle.sign("HMAC", key, encoder.encode(purpose + "\n" + channel)));
  }

  // The uid the engines show a participant as (docs/channels.md, "Participants that are no engine").
  async function uidForId(id) {
    if (/^[1-9][0-9]{0,9}$/.test(id) && Number(id) <= 0xffffffff) return Number(id);
    const digest = new DataView(await crypto.subtle.digest("SHA-256", encoder.encode(id)));
    return (digest.getUint32(0) | 0x80000000) >>> 0;
  }

  // A secret for creating the room that nobody keeps: nobody can then manage the room.
  function newSecret() {
    const bytes = new Uint8Array(32);
    crypto.getRandomValues(bytes);
    return hex(bytes);
  }

  async function forChannel(appId, channel) {
    return { room: "qv-" + (await derive(appId, "room", channel)).slice(0, 32), pin: await derive(appId, "pin", channel) };
  }

  return { forChannel, uidForId, newSecret };
})();
