/*
 * Keeps the latest chat lines and matches the engine's outcomes to own texts. Lines are numbered
 * in ascending order, and an own text's number also waits in pending_, where outcomes apply to the
 * front entry. This relies on outcomes coming in sending order, with a text's misses reported
 * before it is settled.
 */
#include "chat_history.h"

#include <algorithm>

void ChatHistory::AddMessage(unsigned int uid, const QString& text) {
  if (lines_.size() == kMaxLines) lines_.pop_back();
  lines_.push_front(Line{nextNumber_++, uid, text, {}});
}

void ChatHistory::AddOwnMessage(const QString& text) {
  // Must come before AddMessage, which uses up the number: both have to record the same one.
  pending_.push_back(nextNumber_);
  AddMessage(0, text);
}

void ChatHistory::AddReceivedMessage(unsigned int uid, const char* data, std::size_t length) {
  QString text = QString::fromUtf8(data, static_cast<qsizetype>(length));
  if (text.size() > kMaxTextUnits) {
    qsizetype cut = kMaxTextUnits;
    // If the last unit kept is the first half of a pair, it goes too, leaving 254 units.
    if (text.at(cut - 1).isHighSurrogate()) --cut;
    text.truncate(cut);
  }
  AddMessage(uid, text);
}

ChatHistory::Line* ChatHistory::FindLine(std::uint64_t number) {
  auto it = std::find_if(lines_.begin(), lines_.end(), [&](const Line& line) { return line.number == number; });
  return it == lines_.end() ? nullptr : &*it;
}

void ChatHistory::MarkUndelivered(unsigned int uid) {
  if (pending_.empty()) return;
  Line* line = FindLine(pending_.front());
  // Each user is listed once however often the miss is reported; a line that has already rolled
  // out is skipped.
  if (line && std::find(line->missedBy.begin(), line->missedBy.end(), uid) == line->missedBy.end())
    line->missedBy.push_back(uid);
}

void ChatHistory::SettleOldest() {
  if (!pending_.empty()) pending_.pop_front();
}

void ChatHistory::Clear() {
  lines_.clear();
  pending_.clear();
}

void ChatHistory::SetName(unsigned int uid, const QString& name) {
  if (name.isEmpty())
    names_.erase(uid);
  else
    names_[uid] = name;
}

// Looked up each time the lines are built, so a new name also changes older lines.
QString ChatHistory::Who(unsigned int uid) const {
  auto it = names_.find(uid);
  return it == names_.end() ? QString::number(uid) : it->second;
}

QStringList ChatHistory::Lines() const {
  QStringList shown;
  for (const Line& line : lines_) {
    // Both values are filled in by one arg call, so a "%2" inside a name stays as text.
    QString text = line.uid == 0 ? QStringLiteral("me: %1").arg(line.text)
                                 : QStringLiteral("%1: %2").arg(Who(line.uid), line.text);
    if (!line.missedBy.empty()) {
      QStringList uids;
      for (unsigned int uid : line.missedBy) uids << Who(uid);
      text += QStringLiteral(" (not delivered to %1)").arg(uids.join(QStringLiteral(", ")));
    }
    shown << text;
  }
  return shown;
}
