// SPDX-License-Identifier: MIT
import QtQuick 2.15
import QtQuick.Window 2.15

Window {
    id: window
    width: 480
    height: 320
    visible: true
    title: "Posts"

    // Bound to the row's property: titleChanged() redraws it.
    Text {
        id: heading
        width: 480
        height: 24
        text: "First: " + firstPost.title
    }

    ListView {
        id: list
        // A size of its own: a window that is not exposed yet has none to share.
        y: 24
        width: 480
        height: 264
        model: postsModel
        // One delegate per row; "title" and "id" are role names of SqlModel.
        delegate: Row {
            property alias text: field.text
            function setTitle(value) { model.title = value }  // SqlModel::setData
            spacing: 8
            Text { text: id; width: 40 }
            TextInput {
                id: field
                text: title
                width: 300
                onEditingFinished: if (text !== title) model.title = text
            }
        }
    }

    Rectangle {
        id: saveButton
        anchors.bottom: parent.bottom
        width: parent.width
        height: 32
        color: "#dddddd"
        Text { anchors.centerIn: parent; text: "Save" }
        MouseArea { anchors.fill: parent; onClicked: postsModel.save() }
    }

    // The headless run of the test: what the list shows, one edit and a save, then
    // a change from C++ that the heading and the list show.
    Timer {
        interval: 0
        running: editRow >= 0
        onTriggered: {
            try {
                list.forceLayout()
                for (var i = 0; i < list.count; ++i)
                    console.info("row " + i + ": " + list.itemAtIndex(i).text)
                list.itemAtIndex(editRow).setTitle(editText)
                console.info("edited row " + editRow + ": " + list.itemAtIndex(editRow).text)
                console.info("saved " + postsModel.save())
                store.retitleFirst("renamed in C++")
                console.info("heading: " + heading.text)
                console.info("row 0 now: " + list.itemAtIndex(0).text)
                Qt.quit()
            } catch (e) {
                console.error(e)
                Qt.exit(1)
            }
        }
    }
}
