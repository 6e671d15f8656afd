// The call benchmarks' time stamp (bench/stamp.h) in a web page: a camera that stamps each picture
// with the benchmark's clock, and a reader that notes each remote picture shown with a stamp that
// reads back. The stamp is 48 bits of microseconds and their 24-bit check as 16 x 16 blocks, three rows
// of 24, at the top left.
// offsetUs turns the page's clock into the benchmark's: its microseconds = performance.now() * 1000 + offsetUs.
// Every peer connection the page makes is kept, so that the video bytes each remote sent can be read.
"use strict";

window.QuelvoStamps = (() => {
  const kBlock = 16, kBitsPerRow = 24, kTimeBits = 48, kBits = kTimeBits + 24, kRows = kBits / kBitsPerRow;
  let offsetUs = 0;
  let measuring = false;
  let shown = {};
  const newest = {};
  const nowUs = () => Math.round(performance.now() * 1000 + offsetUs);
  const connections = [];
  const NativeConnection = window.RTCPeerConnection;
  window.RTCPeerConnection = function (...args) {
    const connection = new NativeConnection(...args);
    connections.push(connection);
    return connection;
  };
  window.RTCPeerConnection.prototype = NativeConnection.prototype;
  Object.setPrototypeOf(window.RTCPeerConnection, NativeConnection);

  function stampCheck(stamp) {
    let crc = 0xb704ce;
    for (let byte = 0; byte < kTimeBits / 8; ++byte) {
      crc ^= (Math.floor(stamp / 2 ** (8 * byte)) % 256) << 16;
      for (let bit = 0; bit < 8; ++bit) {
        crc <<= 1;
        if (crc & 0x1000000) crc ^= 0x1864cfb;
      }
    }
    return crc & 0xffffff;
  }

  function drawStamp(context, stamp) {
    const check = stampCheck(stamp);
    for (let bit = 0; bit < kBits; ++bit) {
      const set = bit < kTimeBits ? Math.floor(stamp / 2 ** bit) % 2 : (check >> (bit - kTimeBits)) & 1;
      context.fillStyle = set ? "#ebebeb" : "#101010";
      context.fillRect((bit % kBitsPerRow) * kBlock, Math.floor(bit / kBitsPerRow) * kBlock, kBlock, kBlock);
    }
  }

  // The stamp, or null when its check does not hold.
  function readStamp(pixels, width) {
    let stamp = 0, check = 0;
    for (let bit = 0; bit < kBits; ++bit) {
      const x = (bit % kBitsPerRow) * kBlock + kBlock / 2, y = Math.floor(bit / kBitsPerRow) * kBlock + kBlock / 2;
      if (pixels[(y * width + x) * 4 + 1] <= 128) continue;
      if (bit < kTimeBits) stamp += 2 ** bit;
      else check |= 1 << (bit - kTimeBits);
    }
    return check === stampCheck(stamp) ? stamp : null;
  }

  // The camera: a 640 x 480 canvas at 15 pictures a second, a moving square under the stamp. The
  // microphone stays the browser's own.
  function sendStamped() {
    const canvas = document.createElement("canvas");
    canvas.width = 640;
    canvas.height = 480;
    const context = canvas.getContext("2d");
    let frame = 0;
    setInterval(() => {
      context.fillStyle = "#203040";
      context.fillRect(0, 0, 640, 480);
      context.fillStyle = "#f0a030";
      context.fillRect(40 + (frame * 7) % 520, 200, 80, 80);
      ++frame;
      drawStamp(context, nowUs());
    }, 1000 / 15);
    const camera = canvas.captureStream(15).getVideoTracks()[0];
    const original = navigator.mediaDevices.getUserMedia.bind(navigator.mediaDevices);
    navigator.mediaDevices.getUserMedia = async (constraints) => {
      const stream = await original({ audio: !!(constraints && constraints.audio) });
      if (constraints && constraints.video) stream.addTrack(camera);
      return stream;
    };
  }

  // Follows every remote video tile the page shows (tile-<id>), reading each picture as it is shown.
  function watch() {
    const canvas = document.createElement("canvas");
    canvas.width = kBitsPerRow * kBlock;
    canvas.height = kRows * kBlock;
    const context = canvas.getContext("2d", { willReadFrequently: true });
    const watched = new Set();
    setInterval(() => {
      for (const video of document.querySelectorAll("figure.tile video")) {
        if (watched.has(video)) continue;
        watched.add(video);
        const id = video.parentElement.id.replace("tile-", "");
        const onPicture = () => {
          if (video.videoWidth >= canvas.width) {
            context.drawImage(video, 0, 0, canvas.width, canvas.height, 0, 0, canvas.width, canvas.height);
            const stamp = readStamp(context.getImageData(0, 0, canvas.width, canvas.height).data, canvas.width);
            const at = nowUs(), age = at - stamp;
            if (stamp !== null && age > 0 && age < 5e6) {
              if (measuring && stamp > (newest[id] || 0)) (shown[id] = shown[id] || []).push([at, age]);
              newest[id] = Math.max(newest[id] || 0, stamp);
            }
          }
          video.requestVideoFrameCallback(onPicture);
        };
        video.requestVideoFrameCallback(onPicture);
      }
    }, 200);
  }

  // The video bytes received so far from each remote id whose tile shows (track ids repeat across
  // connections: the receiver is found by its track).
  async function videoBytes() {
    const bytes = {};
    for (const video of document.querySelectorAll("figure.tile video")) {
      const track = video.srcObject && video.srcObject.getVideoTracks()[0];
      const receivers = connections.flatMap((connection) => connection.getReceivers());
      const receiver = track && receivers.find((candidate) => candidate.track === track);
      if (!receiver) continue;
      const id = video.parentElement.id.replace("tile-", "");
      (await receiver.getStats()).forEach((report) => {
        if (report.type === "inbound-rtp") bytes[id] = (bytes[id] || 0) + report.bytesReceived;
      });
    }
    return JSON.stringify(bytes);
  }

  return {
    setOffset: (us) => { offsetUs = us; },
    sendStamped,
    watch,
    start: () => { shown = {}; measuring = true; },
    // What was shown since start, per remote id: [[at, age], ...] in microseconds.
    stop: () => { measuring = false; return JSON.stringify(shown); },
    videoBytes,
  };
})();
