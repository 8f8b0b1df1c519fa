#include "DeferredControls.h"

#include <QWidget>

void TDeferredControls::EnsureControls()
{
    if (Built)
        return;
    Built = true;
    BuildControls();
    // Qt shows a hidden page's children with the page; children of a page
    // already visible stay hidden unless shown.
    if (Page.isVisible())
        for (QWidget* child : Page.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && !child->testAttribute(Qt::WA_WState_ExplicitShowHide))
                child->show();
}
