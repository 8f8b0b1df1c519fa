#pragma once

#include <QStringList>

class TAudioDocument;

namespace Kv3Card {

// Drives the document's running operation from a timer in the event loop,
// as the editor does but polling more often, until it completes. Raises the
// operation's error after the loop has ended, never through it.
void RunAudioOperation(TAudioDocument& document);

// Decodes audioFile into document; raises the engine's error.
void LoadAudio(TAudioDocument& document, const QString& audioFile);

} // namespace Kv3Card
