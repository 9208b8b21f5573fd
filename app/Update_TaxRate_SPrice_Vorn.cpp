// Program entry: one window, shown until the operator closes it.
#include "window/ProgramTitle.h"
#include "app/Update_TaxRate_SPrice.h"

#include <QApplication>
#include <QLineEdit>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(
        QString::fromStdString(window::programTitle(QApplication::applicationFilePath().toStdString())));
    Tfrm_Vorn frm_Vorn;
    frm_Vorn.show();
    frm_Vorn.edOldRate->setFocus(Qt::OtherFocusReason);
    return application.exec();
}
