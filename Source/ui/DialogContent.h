#pragma once

#include <functional>

/** Mixed into a dialog's content component (alongside juce::Component) so that the content can
    end its own dialog, with a result, through the close function that the dialog runner handed
    it; the content never searches its parents for a dialog window. So the same content runs
    under a test's scripted runner, where no window exists.

    Owned by its content component; the runner sets and clears the close function on the
    message thread. */
class DialogContent
{
public:
    virtual ~DialogContent() = default;

    //==============================================================================
    // [message]
    /** Ends the dialog this content is shown in with the given result (for example 1 for OK,
        0 for Cancel). Does nothing while the content is not shown in a dialog. */
    void closeDialog (int result)
    {
        if (auto close = closer)
            close (result);
    }

    /** True while the content is shown in a dialog. */
    bool isInDialog() const noexcept { return closer != nullptr; }

private:
    friend class DialogRunner;
    std::function<void (int)> closer;
};
