#pragma once

#include <QString>

// Texts the data services show the user.
namespace ServiceTexts {
inline QString PromptCaption()
{
    return QStringLiteral("提示");
}
// A sort or grouping over merged blocks of different sizes.
inline QString UnequalMerges()
{
    return QStringLiteral("此操作需要合并单元格具有相同大小。");
}
} // namespace ServiceTexts
