#pragma once

#include "wizard/WizardSettings.h"

// The papers the page step offers, each with its paper code: those the
// current printer supports (at most 256) followed by "[Custom]" (256); for a
// printer that cannot be asked (none, or a PDF file or recording) the
// fixed list "A3", "A4", "A4SMALL", "A5", "B4", "B5", "16K", "32K", which
// carry their Windows paper codes too, so that generation can set the page.
QList<TPaperEntry> PaperEntries();
QList<TPaperEntry> FallbackPaperEntries();
