#pragma once

// For the benchmarks that time a command until the window shows its result.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QWidget>

// Waits until the widget has painted once more (at most limitMs).
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    ~PaintWatch() override { m_widget->removeEventFilter(this); }
    bool Painted() const { return m_painted; }
    void Wait(qint64 limitMs = 600000)
    {
        QElapsedTimer limit;
        limit.start();
        while (!m_painted && limit.elapsed() < limitMs)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_widget && event->type() == QEvent::Paint)
            m_painted = true;
        return false;
    }

private:
    QWidget *m_widget;
    bool m_painted = false;
};
