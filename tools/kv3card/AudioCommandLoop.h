#pragma once

#include <QStringList>
#include <functional>

class TAudioDocument;

namespace Kv3Card {

// Calls step from a timer in the event loop until it returns true; step
// sets the wait before its next call. Raises what step raised, or when a
// termination signal quit the loop first, after the loop has ended.
void PollInEventLoop(const std::function<bool(int& nextMs)>& step);

// Drives the document's running operation from a timer in the event loop,
// as the editor does but polling more often, until it completes. Raises the
// operation's error after the loop has ended, never through it.
void RunAudioOperation(TAudioDocument& document);

// Decodes audioFile into document; raises the engine's error.
void LoadAudio(TAudioDocument& document, const QString& audioFile);

} // namespace Kv3Card
