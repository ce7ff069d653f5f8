#include "emr/review_window.h"
#include "emr/verify.h"

namespace tavo {

void show_checking(const App& app) {
    write_emr_review(app, [](EmrReview& view) { view.title = "Checking the fields…"; }, ShowCard::Yes);
}

}  // namespace tavo
