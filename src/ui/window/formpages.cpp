// Build tool: takes the main window's form apart, so that each page of its
// notebook can be built when it is first shown instead of all at start-up.
// The form stays one file in Designer; from it this writes, into OUTDIR:
//   frame.ui         the window with its notebook and no pages, its class
//                    named <class>Frame (the whole form keeps its own name)
//   <page>.ui        each page as a form of its own (class <page>), with the
//                    tab stops among its controls in the form's order
//   formpages.h      the pages in the notebook's order: name, caption, and
//                    the function that builds the page's controls
// Usage: form-pages FORM.ui NOTEBOOK OUTDIR PAGE...
//   PAGE...: the pages' object names in order, as the build expects them;
//   a form whose pages differ is an error.
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

struct Node {
    QString name;
    QXmlStreamAttributes attributes;
    QString text; // for elements holding text only
    std::vector<std::unique_ptr<Node>> children;

    Node* child(const QString& element) const
    {
        for (const auto& c : children)
            if (c->name == element)
                return c.get();
        return nullptr;
    }
    QString attribute(const QString& key) const { return attributes.value(key).toString(); }
};

std::unique_ptr<Node> read(QXmlStreamReader& xml)
{
    auto node = std::make_unique<Node>();
    node->name = xml.name().toString();
    node->attributes = xml.attributes();
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            node->children.push_back(read(xml));
            break;
        case QXmlStreamReader::Characters:
            if (!xml.isWhitespace())
                node->text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            return node;
        default:
            break;
        }
    }
    return node;
}

void write(QXmlStreamWriter& xml, const Node& node)
{
    xml.writeStartElement(node.name);
    xml.writeAttributes(node.attributes);
    if (!node.text.isEmpty())
        xml.writeCharacters(node.text);
    for (const auto& c : node.children)
        write(xml, *c);
    xml.writeEndElement();
}

std::unique_ptr<Node> copy(const Node& node)
{
    auto c = std::make_unique<Node>();
    c->name = node.name;
    c->attributes = node.attributes;
    c->text = node.text;
    for (const auto& grandchild : node.children)
        c->children.push_back(copy(*grandchild));
    return c;
}

Node* widgetNamed(Node& node, const QString& name)
{
    if (node.name == u"widget" && node.attribute(QStringLiteral("name")) == name)
        return &node;
    for (const auto& c : node.children)
        if (Node* found = widgetNamed(*c, name))
            return found;
    return nullptr;
}

void widgetNames(const Node& node, QSet<QString>& names)
{
    if (node.name == u"widget")
        names.insert(node.attribute(QStringLiteral("name")));
    for (const auto& c : node.children)
        widgetNames(*c, names);
}

// The form's tab stops that lie among `names`, in the form's order.
std::unique_ptr<Node> tabStopsAmong(const Node* tabStops, const QSet<QString>& names)
{
    auto kept = std::make_unique<Node>();
    kept->name = QStringLiteral("tabstops");
    if (tabStops)
        for (const auto& stop : tabStops->children)
            if (names.contains(stop->text))
                kept->children.push_back(copy(*stop));
    return kept;
}

bool save(const QString& path, const QByteArray& bytes)
{
    // Written every time, unchanged or not: the build goes by the files' times.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

QByteArray formText(const Node& ui)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    write(xml, ui);
    xml.writeEndDocument();
    return bytes;
}

QByteArray cString(const QString& text)
{
    QByteArray quoted = "\"";
    for (char c : text.toUtf8()) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: form-pages FORM.ui NOTEBOOK OUTDIR PAGE...\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "form-pages: cannot read %s\n", argv[1]);
        return 1;
    }
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
    }
    std::unique_ptr<Node> ui = read(xml);
    if (xml.hasError() || ui->name != u"ui") {
        std::fprintf(stderr, "form-pages: %s: %s\n", argv[1], qPrintable(xml.errorString()));
        return 1;
    }
    Node* notebook = widgetNamed(*ui, QString::fromLocal8Bit(argv[2]));
    if (!notebook) {
        std::fprintf(stderr, "form-pages: no notebook %s\n", argv[2]);
        return 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[3]));
    const Node* tabStops = ui->child(QStringLiteral("tabstops"));
    const Node* customWidgets = ui->child(QStringLiteral("customwidgets"));

    QStringList expected, found;
    for (int i = 4; i < argc; ++i)
        expected << QString::fromLocal8Bit(argv[i]);

    QByteArray includes, table;
    std::vector<std::unique_ptr<Node>> kept;
    for (auto& c : notebook->children) {
        if (c->name != u"widget") {
            kept.push_back(std::move(c));
            continue;
        }
        const QString name = c->attribute(QStringLiteral("name"));
        found << name;
        QString title;
        auto page = std::make_unique<Node>();
        page->name = c->name;
        page->attributes = c->attributes;
        for (auto& part : c->children) {
            if (part->name == u"attribute" && part->attribute(QStringLiteral("name")) == u"title") {
                if (const Node* text = part->child(QStringLiteral("string")))
                    title = text->text;
            } else {
                page->children.push_back(std::move(part));
            }
        }
        QSet<QString> names;
        widgetNames(*page, names);

        Node form;
        form.name = QStringLiteral("ui");
        form.attributes = ui->attributes;
        auto className = std::make_unique<Node>();
        className->name = QStringLiteral("class");
        className->text = name;
        form.children.push_back(std::move(className));
        form.children.push_back(std::move(page));
        form.children.push_back(tabStopsAmong(tabStops, names));
        if (customWidgets)
            form.children.push_back(copy(*customWidgets));
        if (!save(out.filePath(name + QStringLiteral(".ui")), formText(form))) {
            std::fprintf(stderr, "form-pages: cannot write %s.ui\n", qPrintable(name));
            return 1;
        }
        includes += "#include \"ui_" + name.toUtf8() + ".h\"\n";
        table += "    {" + cString(name) + ", " + cString(title) + ", [](QWidget* page) { Ui::" + name.toUtf8() +
                 "().setupUi(page); }},\n";
    }
    if (found != expected) {
        std::fprintf(stderr, "form-pages: the form's pages are %s, the build expects %s\n",
                     qPrintable(found.join(u' ')), qPrintable(expected.join(u' ')));
        return 1;
    }
    notebook->children = std::move(kept);
    // The frame keeps the tab stops of what is left in it.
    QSet<QString> frameNames;
    widgetNames(*ui, frameNames);
    for (auto& c : ui->children) {
        if (c->name == u"tabstops")
            c = tabStopsAmong(tabStops, frameNames);
        else if (c->name == u"class")
            c->text += QStringLiteral("Frame");
    }
    const QByteArray header = "// Made by form-pages from the main window's form; edit the form instead.\n"
                              "#pragma once\n\n#include <QWidget>\n\n" +
                              includes +
                              "\n// A page of the main window's notebook: its object name, its caption and\n"
                              "// the function that builds its controls on it.\n"
                              "struct FormPage {\n    const char* name;\n    const char* title;\n"
                              "    void (*build)(QWidget* page);\n};\n\n"
                              "inline constexpr FormPage kFormPages[] = {\n" +
                              table + "};\n";
    if (!save(out.filePath(QStringLiteral("frame.ui")), formText(*ui)) ||
        !save(out.filePath(QStringLiteral("formpages.h")), header)) {
        std::fprintf(stderr, "form-pages: cannot write into %s\n", argv[3]);
        return 1;
    }
    return 0;
}
