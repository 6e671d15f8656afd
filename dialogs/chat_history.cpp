#include "chat_history.h"

void ChatHistory::AddMessage(unsigned int uid, const QString& text) {
  lines_ << QStringLiteral("%1: %2").arg(uid).arg(text);
}

void ChatHistory::AddReceivedMessage(unsigned int uid, const char* data, std::size_t length) {
  QString text = QString::fromUtf8(data, static_cast<qsizetype>(length));
  if (text.size() > kMaxTextUnits) {
    qsizetype cut = kMaxTextUnits;
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    text.truncate(cut);
  }
  AddMessage(uid, text);
}
