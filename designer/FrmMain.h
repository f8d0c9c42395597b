#pragma once

#include "designer/DesignForm.h"

class TfrmStep;

// The program's main window: the designer window with the wizard entry
// points (second tool button, second File item), a caption naming the
// template file, and the report-field lists filled from the field catalogue.
// It keeps its position and state in the user's settings.
class TFrmMain : public TDesignForm
{
    Q_OBJECT
public:
    static QString Title() { return QStringLiteral("禾曦报告模板设计器"); }

    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The designer's print component, which the wizard works on.
    TVorPrint *MainPrint = nullptr;
    // The report wizard, made when it is first shown.
    TfrmStep *Wizard() const { return m_wizard.get(); }

    // Shows the report wizard modally.
    void DesignGuid();
    // Fills the two report-field lists from "ReportTemplate.xml" in the
    // working directory; a catalogue that cannot be read is reported and
    // leaves both lists empty.
    void LoadFieldCatalogue();
    // The same from a named file.
    void LoadFieldCatalogue(const QString &path);

    bool menFileNewClick() override;
    bool btnOpenClick() override;
    bool btnSaveClick() override;
    // Exit: closes the window, which ends the program (after the question
    // about unsaved changes).
    void btnCancelClick() override;

    // The window's place and state from the settings (maximised when none
    // are stored); saved again when the window closes.
    void RestoreWindowState();
    void SaveWindowState();

protected:
    void UpdateCaption() override;
    void closeEvent(QCloseEvent *event) override;

private:
    // A wizard over this window's sheet, print component and inspector.
    void CreateWizard();

    std::unique_ptr<TfrmStep> m_wizard;
    // Held while the wizard generates a template.
    std::optional<TLongCommand> m_generation;
    std::optional<TSheetReplacement> m_replacement;
};
