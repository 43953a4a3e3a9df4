<GameFile>
  <PropertyGroup Name="scene" Type="Layer" Version="3.10.0.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="Layer" ctype="GameLayerObjectData">
        <Children>
          <AbstractNodeData Name="a" ActionTag="1" ctype="ButtonObjectData" CustomClassName="C">
            <FileData Type="MarkedSubImage" Path="a.png" Plist="sheet.plist"/>
            <Children><AbstractNodeData Name="b"/></Children>
          </AbstractNodeData>
          <AbstractNodeData Name="p" ctype="PanelObjectData"/>
          <AbstractNodeData Name="n" ctype="ProjectNodeObjectData" InnerActionSpeed="2">
            <FileData Type="Normal" Path="inner.sld"/>
          </AbstractNodeData>
          <AbstractNodeData Name="s" ctype="SimpleAudioObjectData"/>
        </Children>
      </ObjectData>
      <AnimationList><AnimationInfo Name="idle" StartIndex="0" EndIndex="10"/></AnimationList>
    </Content>
  </Content>
</GameFile>
