#pragma once

// A page that makes its controls only when they are first needed: when the
// user turns to it, or when a command or the window asks it for something
// only its controls know. The window then starts without building pages
// nobody has looked at yet.

class QWidget;

class TDeferredControls
{
public:
    // Builds the controls once. Those made while the page is already on
    // screen (the user turned to it) are shown with it.
    void EnsureControls();
    bool HasControls() const { return Built; }

protected:
    explicit TDeferredControls(QWidget& page) : Page(page) {}
    ~TDeferredControls() = default;
    virtual void BuildControls() = 0;

private:
    QWidget& Page;
    bool Built = false;
};
