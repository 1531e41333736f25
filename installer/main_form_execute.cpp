#include "main_form.h"

// The execution: creates the folders and copies the files of the update.
void TMainForm::ExecuteBtnClick(TObject* /*Sender*/) {}
