// One call in a channel: joins the channel's room on the Janus server as a publisher (camera,
// microphone and a data channel for chat), receives every other publisher on a handle of its own, and
// shows their video and chat texts. Binary data messages (the engines' states, docs/channels.md) are
// ignored. What the call has seen is kept in window.quelvoCall, for whoever watches the page.
"use strict";

const kEngineDisplay = "quelvo-state/1";  // engines' display: show them by their uid
const kMaxTextBytes = 256;
// What one sender's texts may be, as the engines bound them: longer ones and more in a second are
// dropped. The chat keeps its last kMaxLines lines.
const kTextsPerSecond = 10;
const kMaxLines = 500;

const call = {
  joined: false,
  ownId: null,
  startedMs: 0,
  remotes: {},  // id -> { name, firstFrameMs }
  lines: [],
  error: "",
};
window.quelvoCall = call;

let janus = null, publisher = null, room = null;
// While the room that existed already is checked: the name to join under.
let checkingAs = null;
const handles = new Map();  // remote id -> its subscriber handle

const $ = (id) => document.getElementById(id);

function say(text, isError) {
  $("status").textContent = text;
  $("status").className = isError ? "error" : "";
  if (isError) call.error = text;
}

function addLine(who, text) {
  const line = document.createElement("li");
  line.textContent = who + ": " + text;  // text, never markup
  $("chat-lines").appendChild(line);
  while ($("chat-lines").children.length > kMaxLines) $("chat-lines").firstElementChild.remove();
  if (call.lines.length >= kMaxLines) call.lines.shift();
  $("chat-lines").scrollTop = $("chat-lines").scrollHeight;
  call.lines.push(who + ": " + text);
}

function errorOf(data) {
  return data && data.error_code ? data.error_code + " " + data.error : "";
}

function tile(id, caption) {
  const figure = document.createElement("figure");
  figure.className = "tile";
  figure.id = "tile-" + id;
  const video = document.createElement("video");
  video.autoplay = video.playsInline = true;
  video.muted = true;  // the sound plays in an audio element of its own
  const label = document.createElement("figcaption");
  label.textContent = caption;
  figure.append(video, label);
  $("videos").appendChild(figure);
  return figure;
}

// Whether a text from one sender, arriving now, is shown: at most kMaxTextBytes, and kTextsPerSecond in
// any second (takenMs: when its texts of the last second came).
function tooLong(text) {
  return new TextEncoder().encode(text).length > kMaxTextBytes;
}

function takeText(text, takenMs) {
  if (tooLong(text)) return false;
  const now = performance.now();
  while (takenMs.length && now - takenMs[0] >= 1000) takenMs.shift();
  if (takenMs.length >= kTextsPerSecond) return false;
  takenMs.push(now);
  return true;
}

async function subscribe(publisherEntry) {
  const id = String(publisherEntry.id);
  if (handles.has(id) || id === call.ownId) return;
  // An engine is shown by its uid; any other participant by the name it gave, in quotes, so that no
  // name passes for a uid or for "me".
  const named = publisherEntry.display && publisherEntry.display !== kEngineDisplay;
  const name = named ? "\u201c" + publisherEntry.display + "\u201d" : String(await QuelvoRoom.uidForId(id));
  const takenMs = [];
  call.remotes[id] = { name, firstFrameMs: 0 };
  handles.set(id, null);
  const figure = tile(id, name);
  const audio = document.createElement("audio");
  audio.autoplay = true;
  figure.appendChild(audio);
  janus.attach({
    plugin: "janus.plugin.videoroom",
    success: (handle) => {
      handles.set(id, handle);
      handle.send({ message: { request: "join", ptype: "subscriber", room: room.room, pin: room.pin, streams: [{ feed: id }] } });
    },
    error: (error) => say("user " + name + " cannot be received: " + error, true),
    onmessage: (message, jsep) => {
      const handle = handles.get(id);
      if (errorOf(message)) return say("user " + name + ": " + errorOf(message), true);
      if (!jsep || !handle) return;
      handle.createAnswer({
        jsep,
        tracks: [{ type: "data" }],
        success: (answer) => handle.send({ message: { request: "start" }, jsep: answer }),
        error: (error) => say("user " + name + " cannot be received: " + error, true),
      });
    },
    onremotetrack: (track, mid, on) => {
      if (!on) return;
      const element = track.kind === "video" ? figure.querySelector("video") : audio;
      element.srcObject = new MediaStream([track]);
      if (track.kind === "video") {
        const video = element;
        video.requestVideoFrameCallback(() => {
          if (call.remotes[id] && !call.remotes[id].firstFrameMs) call.remotes[id].firstFrameMs = performance.now() - call.startedMs;
        });
      }
    },
    ondata: (data) => {
      if (typeof data === "string" && takeText(data, takenMs)) addLine(name, data);
    },
  });
}

function unsubscribe(id) {
  id = String(id);
  const handle = handles.get(id);
  if (handle) handle.detach();
  handles.delete(id);
  delete call.remotes[id];
  const figure = $("tile-" + id);
  if (figure) figure.remove();
}

function publish() {
  publisher.createOffer({
    tracks: [
      { type: "audio", capture: true, recv: false },
      { type: "video", capture: true, recv: false },
      { type: "data" },
    ],
    success: (jsep) => publisher.send({ message: { request: "publish" }, jsep }),
    error: (error) => say("the camera and microphone cannot be sent: " + error, true),
  });
}

// Whoever knows a room's id can make that room first (with no pin, or one of its own) and then manage
// it: forward everyone's media, record it, throw users out. A room the channel's users made lets in
// only those who know its pin: one that takes a wrong pin is not theirs.
function checkRoom(name) {
  checkingAs = name;
  publisher.send({ message: { request: "join", ptype: "publisher", room: room.room, pin: QuelvoRoom.newSecret(), display: name } });
}

function roomChecked(message) {
  const name = checkingAs;
  checkingAs = null;
  if (message.error_code === 433) return joinAs(name);
  if (message.error_code === 426) return createRoom(name);  // it went meanwhile
  if (message.videoroom === "joined") {
    hangUp();
    return say("the channel's room on the server was not made by its users (it takes any pin): the call is not joined", true);
  }
  say("the channel's room cannot be checked: " + errorOf(message), true);
}

function joinAs(name) {
  publisher.send({ message: { request: "join", ptype: "publisher", room: room.room, pin: room.pin, display: name } });
}

function onPublisherMessage(message, jsep) {
  if (checkingAs !== null) return roomChecked(message);
  if (jsep) publisher.handleRemoteJsep({ jsep });
  if (errorOf(message)) return say(errorOf(message), true);
  if (message.videoroom === "joined") {
    call.joined = true;
    call.ownId = String(message.id);
    say("in the call");
    $("call").hidden = false;
    publish();
  }
  for (const entry of message.publishers || []) subscribe(entry);
  for (const gone of [message.unpublished, message.leaving]) if (gone && gone !== "ok") unsubscribe(gone);
}

// Asked first, so that the server's log does not name the room each time a user joins (making a room
// that is there is an error it logs).
function joinRoom(name) {
  publisher.send({
    message: { request: "exists", room: room.room },
    success: (data) => {
      if (!data || data.error_code) return say("the channel's room cannot be found: " + errorOf(data), true);
      if (data.exists) return checkRoom(name);
      createRoom(name);
    },
    error: (error) => say("the channel's room cannot be found: " + error, true),
  });
}

function createRoom(name) {
  const create = {
    request: "create", room: room.room, pin: room.pin, secret: QuelvoRoom.newSecret(), is_private: true,
    publishers: 16, notify_joining: true, videocodec: "vp8", audiocodec: "opus", opus_fec: true, lock_record: true,
  };
  publisher.send({
    message: create,
    success: (data) => {
      if (data && data.error_code === 427) return checkRoom(name);  // made meanwhile
      if (data && data.error_code) return say("the channel's room cannot be made: " + errorOf(data), true);
      joinAs(name);
    },
    error: (error) => say("the channel's room cannot be made: " + error, true),
  });
}

// Why the page must not connect to the server; empty when it may. The room's id and pin go to it, so a
// plain connection may reach only this machine: a loopback address written out, or localhost.
function refusal(server) {
  let url;
  try {
    url = new URL(server);
  } catch {
    return "the server address " + server + " is not a WebSocket URL";
  }
  if (url.protocol === "wss:") return "";
  if (url.protocol !== "ws:") return "the server address " + server + " is not a WebSocket URL";
  const host = url.hostname;
  if (host === "localhost" || host === "[::1]" || /^127\.\d{1,3}\.\d{1,3}\.\d{1,3}$/.test(host)) return "";
  return "the channel server " + server + " would be reached unencrypted, with the room's pin readable on the way: use wss://";
}

// The server's address asking for the room (room=), as the engines ask: a proxy in front of several
// servers puts every user of one channel on one server by it; a server reached directly ignores it.
function withRoom(server, roomId) {
  const url = new URL(server);
  url.searchParams.set("room", roomId);
  return url.toString();
}

async function join(event) {
  event.preventDefault();
  const server = $("server").value, channel = $("channel").value, name = $("name").value || "browser";
  const refused = refusal(server);
  if (refused) return say(refused, true);
  // The application id is read once and kept nowhere but in the room's id and pin derived from it.
  room = await QuelvoRoom.forChannel($("app-id").value, channel);
  $("app-id").value = "";
  $("join-form").hidden = true;
  call.startedMs = performance.now();
  say("joining " + channel + " ...");
  Janus.init({
    debug: false,
    callback: () => {
      janus = new Janus({
        server: withRoom(server, room.room),
        success: () => janus.attach({
          plugin: "janus.plugin.videoroom",
          success: (handle) => {
            publisher = handle;
            joinRoom(name);
          },
          error: (error) => say("the server offers no rooms: " + error, true),
          onmessage: onPublisherMessage,
          onlocaltrack: (track, on) => {
            if (track.kind === "video" && on) $("own-video").srcObject = new MediaStream([track]);
          },
        }),
        error: (error) => say("cannot reach the channel server " + server + ": " + error, true),
      });
    },
  });
}

function sendText(event) {
  event.preventDefault();
  const text = $("chat-text").value;
  if (!text || !publisher) return;
  if (tooLong(text)) return say("a text is at most " + kMaxTextBytes + " bytes", true);
  publisher.data({
    text,
    success: () => addLine("me", text),
    error: (error) => say("the text was not sent: " + error, true),
  });
  $("chat-text").value = "";
}

function hangUp() {
  if (janus) janus.destroy();
  janus = publisher = null;
  for (const id of [...handles.keys()]) unsubscribe(id);
  call.joined = false;
  $("call").hidden = true;
  $("join-form").hidden = false;
  say("the call ended");
}

window.addEventListener("DOMContentLoaded", () => {
  // The server and the channel may come in the page's address; the application id never does.
  const address = new URLSearchParams(location.search);
  $("server").value = address.get("server") || "ws://127.0.0.1:8188";
  // A link may name any server: the user sees which before joining it.
  if (address.get("server")) say("This link connects to the server " + address.get("server") + ": join only if you trust it.");
  $("channel").value = address.get("channel") || "";
  $("join-form").addEventListener("submit", join);
  $("chat-form").addEventListener("submit", sendText);
  $("hang-up").addEventListener("click", hangUp);
});
