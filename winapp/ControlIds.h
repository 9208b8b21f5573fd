#pragma once
// The names a program outside the window finds it and its controls by: the
// window class, the caption and the control identifiers. Identifiers start
// above IDOK and IDCANCEL, which the dialog keys send on their own.
namespace winapp {

inline constexpr const wchar_t* windowClassName = L"Tfrm_Vorn";
inline constexpr const wchar_t* windowCaption = L"Update Selling Price";

enum ControlId : int {
    idLabel2 = 100,
    idEdDBPath,
    idBtnBrowse,
    idGroupBox1,
    idChkXJ,
    idLabel1,
    idCboTaxCode,
    idLabel4,
    idEdOldRate,
    idLabel5,
    idEdNewRate,
    idBtnExecute,
    idBtnClose,
    idProgressBar1,
    idLblTable,
    idButton1,
    idBtnUndo,
};

// The undo dialog's ("Undo…"): its "Close" is IDCANCEL, which Escape sends.
enum UndoDialogId : int {
    idUndoHeading = 200,
    idUndoList,
    idUndoButton,
};

} // namespace winapp
