#include "main_form.h"

// The folder pick: shows the folder dialog, probes the chosen installation
// and reads its version file.
void TMainForm::InBtnClick(TObject* /*Sender*/) {}
