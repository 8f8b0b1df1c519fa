#pragma once

// The real card search: the mount table names the candidates (only mount
// points below /media, /run/media and /mnt), and each candidate is looked
// into on a thread of its own, so one that hangs neither blocks the window
// nor the others. Found comes when every candidate has answered or when the
// time limit is up, whichever is first; candidates that had not answered by
// then are named as silent, and a later search does not ask them again
// until their first answer has come.
//
// A hung volume can keep its thread blocked for as long as it hangs, so the
// threads are never waited for: they share their state with the search and
// report to it only while it exists.

#include "CardSearch.h"

#include <QByteArray>
#include <QTimer>
#include <functional>
#include <memory>

// How the search reads the mount table and looks into one mount point; both
// are called on the search's threads.
struct TMountProbe
{
    std::function<QByteArray()> MountTable;
    std::function<bool(const QString& mountPoint)> HoldsCard;
};

class TMountedCardSearch : public TCardSearch
{
    Q_OBJECT

public:
    // This process's mount table and CardLocations::LooksLikeCard.
    static TMountProbe SystemProbe();

    explicit TMountedCardSearch(int timeLimitMs = 3000, TMountProbe probe = SystemProbe(), QObject* parent = nullptr);
    ~TMountedCardSearch() override;

    void Start() override;

private:
    struct TShared;
    static void Search(const std::shared_ptr<TShared>& shared, int round);
    static void LookInto(const std::shared_ptr<TShared>& shared, int round, const QString& mountPoint);
    // Called under the shared lock when the round's last candidate answered.
    static void ReportDone(const std::shared_ptr<TShared>& shared, int round);
    void Finish(int round);

    std::shared_ptr<TShared> Shared;
    QTimer TimeLimit;
    bool Searching = false;
};
