#include "MountedCardSearch.h"

#include "CardLocations.h"

#include <QHash>
#include <QSet>
#include <mutex>
#include <thread>

// What the search and its threads share. Every field is guarded by Lock.
struct TMountedCardSearch::TShared
{
    explicit TShared(TMountProbe probe) : Probe(std::move(probe)) {}

    const TMountProbe Probe;
    std::mutex Lock;
    // The search, while it exists; the threads report to it only then.
    TMountedCardSearch* Owner = nullptr;
    // Each search is a round; answers of an earlier round are dropped.
    int Round = 0;
    QStringList Candidates;
    QHash<QString, bool> Answers;
    // How many candidates of the round are still being looked into.
    int Pending = 0;
    // Mount points whose look has not returned yet, of whatever round: they
    // are not asked again, so a hung volume holds one thread, not one per
    // search.
    QSet<QString> Busy;
};

TMountProbe TMountedCardSearch::SystemProbe()
{
    return {CardLocations::ReadMountInfo, CardLocations::LooksLikeCard};
}

TMountedCardSearch::TMountedCardSearch(int timeLimitMs, TMountProbe probe, QObject* parent)
    : TCardSearch(parent), Shared(std::make_shared<TShared>(std::move(probe)))
{
    Shared->Owner = this;
    TimeLimit.setSingleShot(true);
    TimeLimit.setInterval(timeLimitMs);
    connect(&TimeLimit, &QTimer::timeout, this, [this] {
        int round = 0;
        {
            const std::lock_guard<std::mutex> lock(Shared->Lock);
            round = Shared->Round;
        }
        Finish(round);
    });
}

TMountedCardSearch::~TMountedCardSearch()
{
    const std::lock_guard<std::mutex> lock(Shared->Lock);
    Shared->Owner = nullptr;
}

void TMountedCardSearch::Start()
{
    if (Searching)
        return;
    Searching = true;
    int round = 0;
    {
        const std::lock_guard<std::mutex> lock(Shared->Lock);
        round = ++Shared->Round;
        Shared->Candidates.clear();
        Shared->Answers.clear();
        Shared->Pending = 0;
    }
    TimeLimit.start();
    std::thread(&TMountedCardSearch::Search, Shared, round).detach();
}

void TMountedCardSearch::Search(const std::shared_ptr<TShared>& shared, int round)
{
    const QStringList candidates = CardLocations::RemovableMountPoints(shared->Probe.MountTable());
    const std::lock_guard<std::mutex> lock(shared->Lock);
    if (round != shared->Round)
        return;
    shared->Candidates = candidates;
    for (const QString& mountPoint : candidates) {
        if (shared->Busy.contains(mountPoint))
            continue;
        shared->Busy.insert(mountPoint);
        ++shared->Pending;
        std::thread(&TMountedCardSearch::LookInto, shared, round, mountPoint).detach();
    }
    if (shared->Pending == 0)
        ReportDone(shared, round);
}

void TMountedCardSearch::LookInto(const std::shared_ptr<TShared>& shared, int round, const QString& mountPoint)
{
    const bool card = shared->Probe.HoldsCard(mountPoint);
    const std::lock_guard<std::mutex> lock(shared->Lock);
    shared->Busy.remove(mountPoint);
    if (round != shared->Round)
        return;
    shared->Answers.insert(mountPoint, card);
    if (--shared->Pending == 0)
        ReportDone(shared, round);
}

void TMountedCardSearch::ReportDone(const std::shared_ptr<TShared>& shared, int round)
{
    // The lock keeps the owner alive while the call is queued; once it is
    // gone, Qt drops the queued call with it.
    if (TMountedCardSearch* owner = shared->Owner)
        QMetaObject::invokeMethod(owner, [owner, round] { owner->Finish(round); }, Qt::QueuedConnection);
}

void TMountedCardSearch::Finish(int round)
{
    if (!Searching)
        return;
    QStringList cards;
    QStringList silent;
    {
        const std::lock_guard<std::mutex> lock(Shared->Lock);
        if (round != Shared->Round)
            return;
        // Answers still on their way belong to no search any more.
        ++Shared->Round;
        for (const QString& mountPoint : Shared->Candidates) {
            const auto answer = Shared->Answers.constFind(mountPoint);
            if (answer == Shared->Answers.constEnd())
                silent << mountPoint;
            else if (*answer)
                cards << mountPoint;
        }
    }
    Searching = false;
    TimeLimit.stop();
    emit Found(cards, silent);
}
