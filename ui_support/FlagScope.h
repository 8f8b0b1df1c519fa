#pragma once

// Sets a Boolean for the length of a scope and clears it at the end, also
// when the scope is left by an exception.
class TFlagScope
{
public:
    explicit TFlagScope(bool& flag) : Flag(flag) { Flag = true; }
    ~TFlagScope() { Flag = false; }
    TFlagScope(const TFlagScope&) = delete;
    TFlagScope& operator=(const TFlagScope&) = delete;

private:
    bool& Flag;
};
