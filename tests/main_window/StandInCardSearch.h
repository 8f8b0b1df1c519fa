#pragma once

// Stands in for the search of mounted cards: it answers only when the test
// says so, as a hung mount would never let the real one answer in time.

#include "card/CardSearch.h"

class TStandInCardSearch : public TCardSearch
{
public:
    int Starts = 0;

    void Start() override { ++Starts; }
    void Answer(const QStringList& cards, const QStringList& silentMounts = {}) { emit Found(cards, silentMounts); }
};
