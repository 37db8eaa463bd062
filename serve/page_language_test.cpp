// The page in the language its browser asks for, through the server on the fake service: the
// headings, labels, buttons and messages of the main pages from the catalogues, the page's lang,
// and English for a language the catalogues lack.
#include <gtest/gtest.h>
#include <httplib.h>

#include "serve/class_pages.h"
#include "serve/page_language.h"
#include "serve/testing/running_server.h"

namespace sumforge {
namespace {

bool holds(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class PageLanguageTest : public testing::RunningServer {
 protected:
  void SetUp() override {
    service_.add_class({"4B", {{"Ada", "1", false, ""}}}, "2026-12-21 09:30:00", 20);
    RunningServer::SetUp();
  }
};

TEST_F(PageLanguageTest, TheMainPagesAreInTheLanguageTheBrowserAsksFor) {
  const struct {
    std::string accept;
    std::string path;
    std::vector<std::string> shown;
  } cases[] = {
      {"fr-CH, fr;q=0.9, en;q=0.8", "/",
       {"<html lang=\"fr\">", "<h1>Fiches de calcul</h1>", ">Séries pour la classe</a>", ">Créer</button>",
        "<h2 id=\"recent\">Séries récentes</h2>"}},
      {"fr", "/classes",
       {"<h1>Classes</h1>", "<h2>Importer une liste de classe</h2>", ">Importer la liste de classe</button>",
        "<h2>Importer une classe de l&#39;annuaire de l&#39;école</h2>", ">Lire l&#39;annuaire</button>",
        "<th>Élèves</th>", "<title>Classes - Fiches Sumforge</title>"}},
      {"de", class_path("4B"),
       {"<html lang=\"de\">", "<h1>Klasse 4B</h1>", "<th>Kind</th><th>Stufe</th>", ">Ergebnisse eintragen</a>",
        ">Blätter erstellen</button>", "<summary>Erweitert</summary>", "<h2>Gescannte Blätter korrigieren</h2>",
        ">Scans korrigieren</button>"}},
      {"es", class_path("4B") + "/scores",
       {"<h1>Resultados de la clase 4B</h1>", ">Guardar los resultados</button>", "<h2>Una hoja por su código</h2>",
        ">Hecho el</label>"}},
      {"nl", "/sets", {"<h1>Uw sets</h1>", ">Zoeken</button>", ">Bladnummer</label>"}},
      {"nl", "/nowhere", {"<h1>Niet gevonden</h1>", "<p>Op dit adres is geen pagina.</p>"}},
      {"fr", "/classes/Nobody", {"Aucune de vos listes de classe ne s&#39;appelle Nobody."}},
      {"ja, it", "/classes", {"<html lang=\"en\">", "<h2>Import a class list</h2>"}},
  };
  for (const auto& each : cases) {
    auto answer = client().Get(each.path, {{"Accept-Language", each.accept}});
    ASSERT_TRUE(answer) << each.path;
    for (const std::string& shown : each.shown) {
      EXPECT_TRUE(holds(answer->body, shown)) << each.accept << " " << each.path << ": " << shown << "\n" << answer->body;
    }
  }
}

// With accounts, the sign-in page and its refusals are in the browser's language too.
TEST_F(PageLanguageTest, TheSignInAndItsRefusalsAreInTheBrowsersLanguage) {
  service_.add_teacher("mme.roux", "correct horse");
  const httplib::Headers french = {{"Accept-Language", "fr"}};
  auto page = client().Get("/sign-in", french);
  ASSERT_TRUE(page);
  EXPECT_TRUE(holds(page->body, "<title>Se connecter - Fiches Sumforge</title>")) << page->body;
  EXPECT_TRUE(holds(page->body, ">Mot de passe</label>"));
  auto refused = client().Post("/sign-in", french, httplib::Params{{"name", "mme.roux"}, {"password", "wrong"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_TRUE(holds(refused->body, "Nom ou mot de passe incorrect.")) << refused->body;
}

// What the scores form refuses is told in the browser's language, the pupil's name put in as it is.
TEST_F(PageLanguageTest, TheFormsRefusalsAreInTheBrowsersLanguage) {
  auto refused = client().Post(class_path("4B") + "/scores", {{"Accept-Language", "fr"}},
                               httplib::Params{{"correct-1001", "25"}, {"done_on", "9999-01-01"}});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 400);
  for (const char* told : {"Rien n&#39;est enregistré : ces valeurs sont refusées.",
                           "Fait le : ce jour n&#39;est pas encore arrivé",
                           "Ada : le nombre de justes va de 0 à 20, les exercices de la fiche"}) {
    EXPECT_TRUE(holds(refused->body, told)) << told << "\n" << refused->body;
  }
}

// A name or number put into a translated text is put in as it is: braces in it are no placeholders.
TEST(PageText, PartsArePutInAfterTheTranslationAsTheyAre) {
  const PageLanguageScope french(practice::Language::fr);
  EXPECT_EQ(page_text("Class {1}", {"{2} {1}"}), "Classe {2} {1}");
  EXPECT_EQ(page_text("#{1}, {2} problems", {"7", "20"}), "n° 7, 20 exercices");
  EXPECT_EQ(page_text("{1} and {3} {x}", {"a"}), "a and {3} {x}") << "a text no catalogue has stays English";
  {
    const PageLanguageScope german(practice::Language::de);
    EXPECT_EQ(page_word("Pupil"), "Kind");
  }
  EXPECT_EQ(page_word("Pupil"), "Élève") << "the language before comes back";
}

}  // namespace
}  // namespace sumforge
