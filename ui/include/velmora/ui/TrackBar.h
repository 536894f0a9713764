#pragma once
// TTrackBar: a slider with a position between a minimum and a maximum and
// one change event, with these rules:
//  - each scroll step of the bar's own mouse or keyboard handling runs the
//    change event once, after the position moved, even when it did not move:
//    a step of the thumb while dragged, a page on a click beside it (and each
//    repeat while the button is held), an arrow key; and the closing step of
//    every drag (two: the thumb's final place, then the end) or click or key
//    (one: the end);
//  - a position set by the program is clamped into the range and runs the
//    change event only when the stored position changes;
//  - a new maximum below the minimum is ignored; any other clamps the
//    position, running the change event when that moved it.
// QSlider alone reports value changes only, so the bar counts its own steps.

#include <QSlider>

#include <functional>

namespace velmora::ui {

class TTrackBar : public QSlider {
    Q_OBJECT
public:
    explicit TTrackBar(QWidget* owner, const QString& name = {});

    // Whether a position set by the program runs the change event.
    enum class ChangeNotice {
        Raise,
        // Only shows the position: for a bar that mirrors a value it must
        // not write back.
        Quiet,
    };

    int Position() const { return value(); }
    void SetPosition(int position, ChangeNotice notice = ChangeNotice::Raise);
    int Min() const { return minimum(); }
    void SetMin(int minimum);
    int Max() const { return maximum(); }
    void SetMax(int maximum);
    int LineSize() const { return singleStep(); }
    void SetLineSize(int size) { setSingleStep(size); }
    int PageSize() const { return pageStep(); }
    void SetPageSize(int size) { setPageStep(size); }
    int Frequency() const { return tickInterval(); }
    void SetFrequency(int frequency) { setTickInterval(frequency); }

    // Runs after every change as described above. Errors raised by it while
    // the program sets the position reach the caller; raised during the
    // bar's own handling of input they go to the general error report.
    std::function<void(TTrackBar* sender)> OnChange;

protected:
    bool event(QEvent* event) override;

    // Around the bar's own handling of each event, for subclasses.
    virtual void BeforeOwnHandling(QEvent*) { }
    virtual void AfterOwnHandling(QEvent*) { }

private:
    void Changed();
    int ClosingSteps(QEvent* event, bool thumbWasDown);

    int m_steps { 0 };
    bool m_pressed { false };
};

}
