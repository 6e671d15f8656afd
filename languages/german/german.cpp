// German texts of the language module. Each key is an exported symbol pointing to its UTF-16 text.
extern "C" {
// The keys must match those of the English module letter for letter. One missing here still shows,
// but in English, with a note on stderr, so a forgotten translation does not stop the program.
extern const char16_t* const IDS_DEVICE_BTNTEST = u"Testen";
extern const char16_t* const IDS_DEVICE_BTNTESTOFF = u"Beenden";
extern const char16_t* const IDS_DEVICE_CANCEL = u"Abbrechen";
// The umlaut is a single UTF-16 unit, but only if the compiler reads this source in the encoding
// it was saved in.
extern const char16_t* const IDS_DEVICE_CONFIRM = u"Übernehmen";
extern const char16_t* const IDS_DEVICE_AUDIOIN = u"Mikrofon";
extern const char16_t* const IDS_DEVICE_AUDIOOUT = u"Lautsprecher";
extern const char16_t* const IDS_DEVICE_CAMERA = u"Kamera";
extern const char16_t* const IDS_DEVICE_VOLUME = u"Lautstärke";
extern const char16_t* const IDS_VIDEO_MOREINFO = u"Videoinfo";
extern const char16_t* const IDS_VIDEO_MOREDEVICE = u"Geräte";
// Spelled the same in German, so this is a translation and not a leftover; the same goes for Chat
// below.
extern const char16_t* const IDS_VIDEO_MOREFILTER = u"Filter";
extern const char16_t* const IDS_VIDEO_MORESHARE = u"Ein Fenster teilen";
extern const char16_t* const IDS_VIDEO_SHAREREFUSED = u"Dieses Fenster kann nicht geteilt werden";
extern const char16_t* const IDS_VIDEO_ROOMREFUSED =
    u"Nicht beigetreten: Den Raum des Anrufs auf dem Server hat jemand anderes angelegt";
extern const char16_t* const IDS_VIDEO_RECONNECTING = u"Verbindung wird wiederhergestellt...";
extern const char16_t* const IDS_VIDEO_MUTEDSPEECH = u"Ihr Mikrofon ist stummgeschaltet";
// Same marker as in the English text: with QString::arg, 50 gives "Lautstärke 50 %".
extern const char16_t* const IDS_VIDEO_USERVOLUME = u"Lautstärke %1 %";
extern const char16_t* const IDS_VIDEO_MORENOVIDEO = u"Kein Video empfangen";
extern const char16_t* const IDS_A11Y_CAMERA = u"Kamera ausschalten";
extern const char16_t* const IDS_A11Y_MICROPHONE = u"Mikrofon stummschalten";
extern const char16_t* const IDS_A11Y_SPEAKER = u"Alle stummschalten";
extern const char16_t* const IDS_A11Y_HANGUP = u"Auflegen";
extern const char16_t* const IDS_A11Y_SHARE = u"Bildschirm teilen";
extern const char16_t* const IDS_A11Y_FULLSCREEN = u"Vollbild";
extern const char16_t* const IDS_A11Y_CHAT = u"Chat";
extern const char16_t* const IDS_A11Y_MORE = u"Mehr";
extern const char16_t* const IDS_A11Y_OWNVIDEO = u"Ihr Video";
// The marker is found by its number, not its place, so a translation may move %1 within the
// sentence but must not drop it.
extern const char16_t* const IDS_A11Y_USERVIDEO = u"Video von %1";
extern const char16_t* const IDS_A11Y_MUTED = u"Mikrofon stumm";
extern const char16_t* const IDS_A11Y_SPEAKING = u"spricht";
}
