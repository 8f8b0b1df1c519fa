#include "AudioCommandLoop.h"

#include "CardCommand.h"
#include "audio_engine/AudioDocument.h"

#include <QEventLoop>
#include <QTimer>
#include <exception>

namespace Kv3Card {

void RunAudioOperation(TAudioDocument& document)
{
    QEventLoop loop;
    QTimer timer;
    std::exception_ptr failure;
    bool done = false;
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        try {
            done = document.Poll();
            if (done)
                loop.quit();
        } catch (...) {
            failure = std::current_exception();
            loop.quit();
        }
    });
    timer.start(50);
    loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    // A termination signal quit the loop: the caller's clean-up runs.
    if (!done)
        throw Exception("interrupted by a signal");
}

void LoadAudio(TAudioDocument& document, const QString& audioFile)
{
    document.OpenFile(audioFile);
    RunAudioOperation(document);
}

QString OptionValue(QStringList& arguments, qsizetype index)
{
    if (index + 1 >= arguments.size())
        throw EUsageError(arguments.at(index) + " needs a value");
    const QString value = arguments.at(index + 1);
    arguments.remove(index, 2);
    return value;
}

} // namespace Kv3Card
