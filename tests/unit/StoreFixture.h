#pragma once

// What the store's tests share: a fresh folder for each test function, and the kinds as a
// load returns them.

#include "CardTypeFile.h"
#include "FileFixture.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(std::optional<CardKind>)

namespace fixture
{

inline const std::optional<CardKind> None;
inline const std::optional<CardKind> Ni = CardKind::NiESeries;
inline const std::optional<CardKind> Exacq = CardKind::ExacqAD;
inline const std::optional<CardKind> Mni = CardKind::NiMSeries;

// A test class's folder for the card-type file, made anew before each test function
// (`init` calls fresh()) and removed after it.
class StoreFixture
{
protected:
    // Makes the folder anew; whether it could.
    bool fresh()
    {
        dir = std::make_unique<QTemporaryDir>();
        return dir->isValid();
    }
    CardTypeFolder folder() const { return folderOf(*dir); }
    QString path() const { return cardTypePath(folder()); }

    std::unique_ptr<QTemporaryDir> dir;
};

} // namespace fixture
