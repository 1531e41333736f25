#include "result_form.h"

// Lists the update log of the main window and the verdict.
void TResultForm::FormShow(TObject* /*Sender*/) {}
