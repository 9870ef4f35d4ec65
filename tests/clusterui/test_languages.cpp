// The clustering window hands the same method and parameters to the engine in English and in
// Chinese: the method and each of its choices are picked from the keyboard on the window's boxes.
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QTranslator>
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "clusterui/groupingwindow.h"
#include "markingtranslator.h"

using namespace tvn;
using namespace tvn::clusterui;
using namespace tvn::testing;

namespace {

std::shared_ptr<Sheetgrid> pointSheet()
{
    const std::vector<double> x = {0, 0.1, 5, 5.1}, y = {0, 0.2, 5, 5.2};
    std::vector<Column> cols;
    cols.push_back(Column::fromDoubles(std::span<const double>(x)));
    cols.push_back(Column::fromDoubles(std::span<const double>(y)));
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), QVariantList{"x", "y"})));
}

// A row for one choice box of one method's page.
ChoiceRow parameter(const char *method, const char *key, QComboBox *Clustering::*box, QVariantList values)
{
    return {method, key, std::move(values), [method, box](int i) {
                Clustering w(nullptr, pointSheet(), Dict{{"rootitem", "Folder1"}, {"childitem", "Table"}});
                chooseItem(w.comboBox_model, int(Clustering::clustermethods().indexOf(method)));
                chooseItem(w.*box, i);
                Dict p = w.getclusterparm(w.comboBox_model->currentText());
                p.insert("method", w.comboBox_model->currentText());
                return p;
            }};
}

using tvn::testing::MarkingTranslator;

}  // namespace

// A language switch leaves an open clustering window as it was, the distance units included; one
// opened after it takes its texts through the translator then.
TEST(ClusteringLanguage, AnOpenWindowKeepsItsTextsAndALaterOneTakesTheLanguage)
{
    const auto seen = [](Clustering &w) {
        return QStringList{w.DBSCAN_eps->suffix(), w.OPTICS_eps->suffix(), w.pbt_fit->text(), w.pbt_break->text()};
    };
    const Dict item{{"rootitem", "Folder1"}, {"childitem", "Table"}};
    Clustering open(nullptr, pointSheet(), item);
    const QStringList english{" SD", " SD", "Fit", "Break"};
    ASSERT_EQ(seen(open), english);
    MarkingTranslator marking{{"Clustering", "Groupingpage"}};
    QCoreApplication::installTranslator(&marking);
    QCoreApplication::processEvents();
    const QStringList kept = seen(open);
    Clustering later(nullptr, pointSheet(), item);
    const QStringList taken = seen(later);
    QCoreApplication::removeTranslator(&marking);
    QCoreApplication::processEvents();
    EXPECT_EQ(kept, english);
    EXPECT_EQ(taken, (QStringList{"« SD»", "« SD»", "«Fit»", "«Break»"}));
    EXPECT_EQ(seen(later), taken) << "the switch back leaves it as it was built";
}

TEST(ClusteringInBothLanguages, SameChoiceSameParameters)
{
    expectSameRecordsInBothLanguages({
        parameter("kmeans", "init", &Clustering::kmeans_init, {"k-means++", "random"}),
        parameter("kmeans", "algorithm", &Clustering::kmeans_algm, {"lloyd", "elkan"}),
        parameter("MiniBatchKMeans", "init", &Clustering::MBK_init, {"k-means++", "random"}),
        parameter("DBSCAN", "algorithm", &Clustering::DBSCAN_algm, {"auto", "ball_tree", "kd_tree", "brute"}),
        parameter("HDBSCAN", "algorithm", &Clustering::HDBSCAN_algm,
                  {"best", "generic", "prims_kdtree", "prims_balltree", "boruvka_kdtree", "boruvka_balltree"}),
        parameter("GaussianMixture", "init_params", &Clustering::GMM_init_params, {"kmeans", "random"}),
        parameter("GaussianMixture", "covariance_type", &Clustering::GMM_covariance_type,
                  {"full", "tied", "diag", "spherical"}),
        parameter("BayesianGaussianMixture", "init_params", &Clustering::BGM_init_params, {"kmeans", "random"}),
        parameter("BayesianGaussianMixture", "covariance_type", &Clustering::BGM_covariance_type,
                  {"full", "tied", "diag", "spherical"}),
        parameter("OPTICS", "cluster_method", &Clustering::OPTICS_cluster_method, {"xi", "dbscan"}),
        parameter("OPTICS", "algorithm", &Clustering::OPTICS_algm, {"auto", "ball_tree", "kd_tree", "brute"}),
        parameter("SpectralClustering", "assign_labels", &Clustering::SPEC_assign_labels, {"kmeans", "discretize"}),
    });
}

// The distance boxes carry their unit after the number: the whole text stays in view in both
// languages at the default font (the OPTICS box of the form's 60 pixels showed "0.05 S").
TEST(ClusteringInBothLanguages, TheDistanceBoxesShowTheirWholeText)
{
    const auto cut = [] {
        Clustering w(nullptr, pointSheet(), Dict{{"rootitem", "Folder1"}, {"childitem", "Table"}});
        QStringList cut;
        for (const char *method : {"DBSCAN", "OPTICS"}) {
            chooseItem(w.comboBox_model, int(Clustering::clustermethods().indexOf(method)));
            QDoubleSpinBox *box = QLatin1String(method) == QLatin1String("DBSCAN") ? w.DBSCAN_eps : w.OPTICS_eps;
            EXPECT_TRUE(box->isVisible()) << method;
            const QLineEdit *field = box->findChild<QLineEdit *>();
            // the line edit keeps two pixels on each side of its text
            const int room = field->contentsRect().marginsRemoved(field->textMargins()).width() - 4;
            if (field->fontMetrics().horizontalAdvance(field->text()) > room)
                cut << QStringLiteral("%1: '%2' in %3 px").arg(box->objectName(), field->text()).arg(room);
        }
        return cut;
    };
    const auto [english, chinese] = inBothLanguages(cut);
    EXPECT_TRUE(english.isEmpty()) << english.join("; ").toStdString();
    EXPECT_TRUE(chinese.isEmpty()) << chinese.join("; ").toStdString();
}
