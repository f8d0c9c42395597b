/*
 * Pushes Qt's override cursor on construction and pops it on destruction; m_set keeps the two
 * calls paired.
 */
#include "services/common/BusyCursor.h"

#include <QCursor>
#include <QGuiApplication>

TBusyCursor::TBusyCursor()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
        m_set = true;
    }
}

TBusyCursor::~TBusyCursor()
{
    if (m_set)
        QGuiApplication::restoreOverrideCursor();
}
