// English texts of the language module. Each key is an exported symbol pointing to its UTF-16 text.
extern "C" {
// The extern on each line is needed even inside extern "C": a namespace-scope const is otherwise
// internal to the file and exports no symbol. The symbol is a pointer variable, so a lookup by
// name yields the pointer's address, which must be read once to reach the text.
extern const char16_t* const IDS_DEVICE_BTNTEST = u"Test";
extern const char16_t* const IDS_DEVICE_BTNTESTOFF = u"Stop";
extern const char16_t* const IDS_DEVICE_CANCEL = u"Cancel";
extern const char16_t* const IDS_DEVICE_CONFIRM = u"Confirm";
extern const char16_t* const IDS_DEVICE_AUDIOIN = u"Microphone";
extern const char16_t* const IDS_DEVICE_AUDIOOUT = u"Speaker";
extern const char16_t* const IDS_DEVICE_CAMERA = u"Camera";
extern const char16_t* const IDS_DEVICE_VOLUME = u"Volume";
extern const char16_t* const IDS_VIDEO_MOREINFO = u"Video Info";
extern const char16_t* const IDS_VIDEO_MOREDEVICE = u"Device";
extern const char16_t* const IDS_VIDEO_MOREFILTER = u"Filter";
extern const char16_t* const IDS_VIDEO_MORESHARE = u"Share a window";
extern const char16_t* const IDS_VIDEO_SHAREREFUSED = u"This window cannot be shared";
extern const char16_t* const IDS_VIDEO_ROOMREFUSED =
    u"Not joined: the call's room on the server was made by someone else";
extern const char16_t* const IDS_VIDEO_RECONNECTING = u"Reconnecting...";
extern const char16_t* const IDS_VIDEO_MUTEDSPEECH = u"Your microphone is muted";
// Keep the %1 in any rewording, as QString::arg replaces it by number: 50 gives "Volume 50 %". The
// last % has no digit after it, so arg leaves it as it is.
extern const char16_t* const IDS_VIDEO_USERVOLUME = u"Volume %1 %";
extern const char16_t* const IDS_VIDEO_MORENOVIDEO = u"Receive no video";
// The digits in A11Y are allowed by the key form that GetLangString checks; a key with a small
// letter would get an empty text.
extern const char16_t* const IDS_A11Y_CAMERA = u"Stop camera";
extern const char16_t* const IDS_A11Y_MICROPHONE = u"Mute microphone";
extern const char16_t* const IDS_A11Y_SPEAKER = u"Silence everyone";
extern const char16_t* const IDS_A11Y_HANGUP = u"Hang up";
extern const char16_t* const IDS_A11Y_SHARE = u"Share the desktop";
extern const char16_t* const IDS_A11Y_FULLSCREEN = u"Full screen";
extern const char16_t* const IDS_A11Y_CHAT = u"Chat";
extern const char16_t* const IDS_A11Y_MORE = u"More";
extern const char16_t* const IDS_A11Y_OWNVIDEO = u"Your video";
extern const char16_t* const IDS_A11Y_USERVIDEO = u"Video of %1";
// Lower case here and in the next text, unlike the others.
extern const char16_t* const IDS_A11Y_MUTED = u"microphone muted";
extern const char16_t* const IDS_A11Y_SPEAKING = u"speaking";
}
